#include "analysis/burg.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "util/heap.h"
#include "util/parallel.h"

namespace ondo {
namespace {

// The two sums of a reflection coefficient: sum f[t] b[t-1] and sum
// (f[t]^2 + b[t-1]^2).
struct ReflectionSums {
  double cross = 0.0;
  double energy = 0.0;
};

// Four interleaved partial sums (term t in lane t % 4), added pairwise at
// the end: four chains of additions instead of one, so that the loop is not
// held up by each addition waiting for the one before.
struct LaneSums {
  double cross[4] = {0.0, 0.0, 0.0, 0.0};
  double energy[4] = {0.0, 0.0, 0.0, 0.0};

  void add(std::size_t t, double f, double b_before) noexcept {
    cross[t % 4] += f * b_before;
    energy[t % 4] += f * f + b_before * b_before;
  }
  void add_square(std::size_t t, double v) noexcept { energy[t % 4] += v * v; }
  ReflectionSums total() const noexcept {
    return {(cross[0] + cross[1]) + (cross[2] + cross[3]),
            (energy[0] + energy[1]) + (energy[2] + energy[3])};
  }
};

// sums(from, to) over the pieces of piece_size(n) that cover [0, n), side
// by side, added in the pieces' order: the pieces depend on n alone, so the
// totals are the same bits on any number of threads.
template <class PieceSums>
ReflectionSums summed_in_pieces(std::size_t n, const PieceSums &sums) noexcept {
  const std::size_t piece = piece_size(n);
  ReflectionSums parts[kMaxPieces];
  for_each_stretch(n, [&sums, &parts, piece](std::size_t a, std::size_t b) {
    parts[a / piece] = sums(a, b);
  }, piece);
  ReflectionSums total;
  for (std::size_t i = 0; i * piece < n; ++i) {
    total.cross += parts[i].cross;
    total.energy += parts[i].energy;
  }
  return total;
}

double reflection_from(const ReflectionSums &s) noexcept {
  return s.energy > 0.0 ? 2.0 * s.cross / s.energy : 0.0;
}

// The reflection coefficient of order 1 from the errors of order 0 (both
// x): 2 sum x[t] x[t-1] / sum (x[t]^2 + x[t-1]^2) over t = 1..n-1, or 0 when
// the errors are all zero.
double first_reflection(const double *x, std::size_t n) noexcept {
  return reflection_from(summed_in_pieces(n, [x](std::size_t a, std::size_t b) {
    LaneSums lanes;
    for (std::size_t t = a < 1 ? 1 : a; t < b; ++t) lanes.add(t, x[t], x[t - 1]);
    return lanes.total();
  }));
}

// The errors of order p from those of order p - 1, in place, for t = p..n-1:
// f[t] -= phi b[t-1] and b[t] = b[t-1] - phi f[t] (the old values).  On the
// way the new errors are summed for the reflection coefficient of order
// p + 1 (from t = p + 1), which is returned: one pass per order.  Each piece
// carries the old and the new b[t-1] in locals; its first ones come from
// the values before the pass, as the piece before it would compute them.
double update_errors_and_reflect(double *f, double *b, std::size_t n,
                                 std::size_t p, double phi) noexcept {
  const std::size_t piece = piece_size(n);
  double old_edge[kMaxPieces];
  double new_edge[kMaxPieces];
  for (std::size_t i = 0; i * piece < n; ++i) {
    const std::size_t first = std::max(p, i * piece);
    old_edge[i] = b[first - 1];
    new_edge[i] = first > p ? b[first - 2] - phi * f[first - 1] : 0.0;
  }
  return reflection_from(summed_in_pieces(n, [=, &old_edge, &new_edge](std::size_t a, std::size_t end) {
    LaneSums lanes;
    double before = old_edge[a / piece];
    double new_before = new_edge[a / piece];
    for (std::size_t t = std::max(p, a); t < end; ++t) {
      const double forward = f[t];
      const double backward = b[t];
      f[t] = forward - phi * before;
      b[t] = before - phi * forward;
      if (t > p) lanes.add(t, f[t], new_before);
      before = backward;
      new_before = b[t];
    }
    return lanes.total();
  }));
}

// The mean square of x[0..n-1].
double mean_square(const double *x, std::size_t n) noexcept {
  const ReflectionSums s = summed_in_pieces(n, [x](std::size_t a, std::size_t b) {
    LaneSums lanes;
    for (std::size_t t = a; t < b; ++t) lanes.add_square(t, x[t]);
    return lanes.total();
  });
  return s.energy / static_cast<double>(n);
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
  variance[0] = mean_square(x, count);
  double phi = first_reflection(f.get(), count);
  for (int p = 1; p <= order_max; ++p) {
    a(p, p) = phi;
    for (int j = 1; j < p; ++j) a(p, j) = a(p - 1, j) - phi * a(p - 1, p - j);
    variance[p] = variance[p - 1] * (1.0 - phi * phi);
    if (p < order_max)
      phi = update_errors_and_reflect(f.get(), b.get(), count,
                                      static_cast<std::size_t>(p), phi);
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
