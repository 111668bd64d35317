#include "analysis/burg.h"

#include <cstddef>
#include <cstring>

#include "util/heap.h"

namespace ondo {
namespace {

// The reflection coefficient of order p from the forward errors f and the
// backward errors b of order p - 1: 2 sum f[t] b[t-1] / sum (f[t]^2 +
// b[t-1]^2) over t = p..n-1, or 0 when the errors are all zero.
double reflection(const double *f, const double *b, int n, int p) noexcept {
  double cross = 0.0;
  double energy = 0.0;
  for (int t = p; t < n; ++t) {
    cross += f[t] * b[t - 1];
    energy += f[t] * f[t] + b[t - 1] * b[t - 1];
  }
  return energy > 0.0 ? 2.0 * cross / energy : 0.0;
}

// The errors of order p from those of order p - 1, in place, from t = p
// up: f[t] -= phi b[t-1] and b[t] = b[t-1] - phi f[t] (the old f[t]), each
// old b[t-1] carried in a local from the step before, which overwrote it.
// On the way, the new errors are summed as reflection() sums them, and the
// reflection coefficient of order p + 1 is returned: one pass per order.
double update_errors_and_reflect(double *f, double *b, int n, int p,
                                 double phi) noexcept {
  double before = b[p - 1];  // b[p - 1] stays as it is at order p
  double cross = 0.0;
  double energy = 0.0;
  for (int t = p; t < n; ++t) {
    const double forward = f[t];
    const double backward = b[t];
    f[t] = forward - phi * before;
    b[t] = before - phi * forward;
    before = backward;
    if (t == p) continue;  // order p + 1 sums from t = p + 1
    cross += f[t] * b[t - 1];
    energy += f[t] * f[t] + b[t - 1] * b[t - 1];
  }
  return energy > 0.0 ? 2.0 * cross / energy : 0.0;
}

}  // namespace

bool burg_models(const double *x, int n, int order_max, double *coefficients,
                 double *variance) noexcept {
  const std::size_t count = static_cast<std::size_t>(n);
  HeapArray<double> f = heap_alloc<double>(count);
  HeapArray<double> b = heap_alloc<double>(count);
  if (!f || !b) return false;
  std::memcpy(f.get(), x, count * sizeof(double));
  std::memcpy(b.get(), x, count * sizeof(double));

  const std::size_t rows = static_cast<std::size_t>(order_max);
  std::memset(coefficients, 0, rows * rows * sizeof(double));
  // a(p, j): coefficient j of the model of order p, both from 1.
  auto a = [&](int p, int j) -> double & {
    return coefficients[(p - 1) + (j - 1) * rows];
  };
  double square_sum = 0.0;
  for (int t = 0; t < n; ++t) square_sum += x[t] * x[t];
  variance[0] = square_sum / n;
  double phi = reflection(f.get(), b.get(), n, 1);
  for (int p = 1; p <= order_max; ++p) {
    a(p, p) = phi;
    for (int j = 1; j < p; ++j) a(p, j) = a(p - 1, j) - phi * a(p - 1, p - j);
    variance[p] = variance[p - 1] * (1.0 - phi * phi);
    if (p < order_max) phi = update_errors_and_reflect(f.get(), b.get(), n, p, phi);
  }
  return true;
}

void ar_forecast(const double *a, int order, const double *recent, int m,
                 double *out) noexcept {
  // The value `back` steps before out[t].
  auto before = [recent, out](int t, int back) {
    return back <= t ? out[t - back] : recent[back - t - 1];
  };
  for (int t = 0; t < m; ++t) {
    double sum = 0.0;
    for (int j = 0; j < order; ++j) sum += before(t, j + 1) * a[j];
    out[t] = sum;
  }
}

}  // namespace ondo
