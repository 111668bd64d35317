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

inline void add_to(ReflectionSums &sum, const ReflectionSums &term) noexcept {
  sum.cross += term.cross;
  sum.energy += term.energy;
}

// The sums of term(t) for t = from, from + 1, ... , to - 1, called in that
// order, in four interleaved partial sums (term t in lane (t - from) % 4)
// added pairwise at the end: four chains of additions instead of one, so
// that the loop is not held up by each addition waiting for the one before.
// The lanes are named, not indexed, so that they stay in registers.
template <class Term>
ReflectionSums lane_sums(std::size_t from, std::size_t to,
                         const Term &term) noexcept {
  ReflectionSums lane0, lane1, lane2, lane3;
  std::size_t t = from;
  for (; t + 4 <= to; t += 4) {
    add_to(lane0, term(t));
    add_to(lane1, term(t + 1));
    add_to(lane2, term(t + 2));
    add_to(lane3, term(t + 3));
  }
  if (t < to) add_to(lane0, term(t++));
  if (t < to) add_to(lane1, term(t++));
  if (t < to) add_to(lane2, term(t++));
  return {(lane0.cross + lane1.cross) + (lane2.cross + lane3.cross),
          (lane0.energy + lane1.energy) + (lane2.energy + lane3.energy)};
}

// The terms of a reflection coefficient's sums at f[t] and b[t-1].
inline ReflectionSums reflection_terms(double f, double b_before) noexcept {
  return {f * b_before, f * f + b_before * b_before};
}

// sums(p, from, to) over the pieces of for_each_piece(n), side by side,
// added in the pieces' order.
template <class PieceSums>
ReflectionSums summed_in_pieces(std::size_t n, const PieceSums &sums) noexcept {
  ReflectionSums parts[kMaxPieces];
  const std::size_t pieces = for_each_piece(n, [&sums, &parts](std::size_t p, std::size_t a, std::size_t b) {
    parts[p] = sums(p, a, b);
  });
  ReflectionSums total;
  for (std::size_t p = 0; p < pieces; ++p) add_to(total, parts[p]);
  return total;
}

double reflection_from(const ReflectionSums &s) noexcept {
  return s.energy > 0.0 ? 2.0 * s.cross / s.energy : 0.0;
}

// The reflection coefficient of order 1 from the errors of order 0 (both
// x): 2 sum x[t] x[t-1] / sum (x[t]^2 + x[t-1]^2) over t = 1..n-1, or 0 when
// the errors are all zero.
double first_reflection(const double *x, std::size_t n) noexcept {
  return reflection_from(summed_in_pieces(n, [x](std::size_t, std::size_t a, std::size_t b) {
    return lane_sums(std::max<std::size_t>(a, 1), b, [x](std::size_t t) {
      return reflection_terms(x[t], x[t - 1]);
    });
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
  return reflection_from(summed_in_pieces(n, [=, &old_edge, &new_edge](std::size_t i, std::size_t a, std::size_t end) {
    double before = old_edge[i];
    double new_before = new_edge[i];
    auto update = [f, b, phi, &before, &new_before](std::size_t t) {
      const double forward = f[t];
      const double backward = b[t];
      f[t] = forward - phi * before;
      b[t] = before - phi * forward;
      const ReflectionSums terms = reflection_terms(f[t], new_before);
      before = backward;
      new_before = b[t];
      return terms;
    };
    std::size_t first = std::max(p, a);
    if (first == p) update(first++);  // order p + 1 sums from t = p + 1
    return lane_sums(first, end, update);
  }));
}

// The mean square of x[0..n-1].
double mean_square(const double *x, std::size_t n) noexcept {
  const ReflectionSums s = summed_in_pieces(n, [x](std::size_t, std::size_t a, std::size_t b) {
    return lane_sums(a, b, [x](std::size_t t) {
      return ReflectionSums{0.0, x[t] * x[t]};
    });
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
