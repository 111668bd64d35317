// Mask builder: resamples a symmetric table into a mask of odd length whose
// half-length is the one requested.
//
// Up to the table's own half-length m the table is read as a bar chart (entry
// j covers [j, j + 1)) and integrated over equal sub-intervals of [0, N], so
// the mask keeps the table's total.  Beyond m its right half is read as a
// density on a grid of spacing 0.01, sampled by linear interpolation,
// mirrored and scaled to unit L1 norm.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "interp/interp.h"
#include "mask/mask.h"
#include "util/heap.h"
#include "util/parallel.h"

namespace {

constexpr double kDensitySpacing = 0.01;
// Longest interpolated half whose mask length 2K - 1 still fits an int.
constexpr double kMaxInterpolatedHalf = 1073741824.0;  // 2^30

struct Mask {
  ondo::HeapArray<double> values;
  int length;
};

// Area of the bar chart of `table` (n bars of width 1 on [0, n]) above
// [a, b], 0 <= a <= b: the straddling bar on the left, the whole bars from
// 0.0 in increasing order, then the straddling bar on the right.  Rounding
// can push the last sub-interval ends a little past n; they are held at n,
// so such a sub-interval is empty there instead of being charged a bar it
// does not cover.
double bar_integral(const double *table, int n, double a, double b) noexcept {
  const double end = static_cast<double>(n);
  a = std::fmin(a, end);
  b = std::fmin(b, end);

  double left = 0.0;
  const double a_floor = std::floor(a);
  if (a != a_floor)
    left = (std::ceil(a) - a) * table[static_cast<int>(a_floor)];

  double whole = 0.0;
  const int last_whole = static_cast<int>(std::floor(b)) - 1;
  for (int j = static_cast<int>(std::ceil(a)); j <= last_whole; ++j)
    whole += table[j];

  double right = 0.0;
  const double b_floor = std::floor(b);
  if (b != b_floor) right = table[static_cast<int>(b_floor)] * (b - b_floor);

  return (left + whole) + right;
}

// 2L + 1 values over equal sub-intervals of width N / (2L + 1).
Mask exact_length_mask(const double *table, int n_table, int half) noexcept {
  const int n = 2 * half + 1;
  Mask mask{ondo::heap_zeroed<double>(n), n};
  if (!mask.values) return mask;
  const double table_end = static_cast<double>(n_table);
  for (int i = 0; i < n; ++i) {
    const double a = (static_cast<double>(i) * table_end) / n;
    const double b = (static_cast<double>(i + 1) * table_end) / n;
    mask.values[i] = bar_integral(table, n_table, a, b);
  }
  return mask;
}

// 2F + 3 values: 2F + 1 sub-intervals of width c = N / (2L + 1) between two
// end sub-intervals of width e * c, where L = F + e.
Mask fractional_mask(const double *table, int n_table,
                     double half_length) noexcept {
  const double whole = std::floor(half_length);
  const double fraction = half_length - whole;
  const double table_end = static_cast<double>(n_table);
  const double width =
      table_end / (((whole + whole) + 1.0) + (fraction + fraction));
  const double offset = fraction * width;

  const int middle = 2 * static_cast<int>(whole) + 1;
  const int n = middle + 2;
  Mask mask{ondo::heap_zeroed<double>(n), n};
  if (!mask.values) return mask;

  mask.values[0] = bar_integral(table, n_table, 0.0, offset);
  for (int i = 0; i < middle; ++i) {
    const double a = static_cast<double>(i) * width + offset;
    const double b = static_cast<double>(i + 1) * width + offset;
    mask.values[i + 1] = bar_integral(table, n_table, a, b);
  }
  const double last_start = static_cast<double>(middle) * width + offset;
  mask.values[n - 1] = bar_integral(table, n_table, last_start, table_end);
  return mask;
}

// floor(L) as an int when it is usable as an interpolated half-length:
// at least 1 and small enough for 2K - 1 to fit an int; 0 otherwise (also
// for an infinite L or one that is not a number).
int interpolated_half(double half_length) noexcept {
  const double k = std::floor(half_length);
  if (!(k >= 1.0 && k <= kMaxInterpolatedHalf)) return 0;
  return static_cast<int>(k);
}

// The table's right half read as a density on a grid of spacing 0.01,
// sampled at K points spread over [0, m), mirrored about the centre and
// scaled to unit L1 norm unless it is already within `tolerance` of 1.
// Null on failure; `out_len` receives 2K - 1 once the mask is allocated.
ondo::HeapArray<double> interpolated_mask(const double *table, int n_table,
                                          double m, double half_length, int k,
                                          int *out_len,
                                          double tolerance) noexcept {
  const int m_int = (n_table - 1) / 2;

  ondo::HeapArray<double> density = ondo::heap_zeroed<double>(n_table);
  if (!density) return nullptr;
  for (int j = 0; j < n_table; ++j) density[j] = table[j] / kDensitySpacing;

  ondo::HeapArray<double> knots = ondo::heap_zeroed<double>(m_int + 1);
  if (!knots) return nullptr;
  for (int j = 0; j <= m_int; ++j) knots[j] = j;

  ondo::HeapArray<double> points = ondo::heap_alloc<double>(k);
  if (!points) return nullptr;
  double *p = points.get();
  ondo::for_each_stretch(static_cast<std::size_t>(k), [=](std::size_t a, std::size_t b) {
    for (std::size_t i = a; i < b; ++i) {
      const double stretched = static_cast<double>(i) * m;
      p[i] = stretched / half_length;
    }
  });

  // The knots increase strictly and there are at least two of them, so
  // interp_linear cannot raise an R error here.
  const ondo::HeapArray<double> half(ondo::interp_linear(
      1, m_int + 1, knots.get(), density.get() + m_int, k, points.get()));
  if (!half) return nullptr;

  const int n = 2 * k - 1;
  ondo::HeapArray<double> mask = ondo::heap_alloc<double>(n);
  if (!mask) return nullptr;
  *out_len = n;
  double *out = mask.get();
  const double *h = half.get();
  ondo::for_each_stretch(static_cast<std::size_t>(k), [=](std::size_t a, std::size_t b) {
    for (std::size_t i = a; i < b; ++i) out[k - 1 + i] = h[i];
    for (std::size_t i = std::max<std::size_t>(a, 1); i < b; ++i) out[k - 1 - i] = h[i];
  });

  double l1 = 0.0;
  for (int j = 0; j < n; ++j) l1 += std::fabs(mask[j]);
  // A norm that is not a number fails the comparison and is left unscaled.
  if (std::fabs(l1 - 1.0) > tolerance) {
    if (l1 == 0.0) return nullptr;
    ondo::for_each_stretch(static_cast<std::size_t>(n), [out, l1](std::size_t a, std::size_t b) {
      for (std::size_t j = a; j < b; ++j) out[j] /= l1;
    });
  }
  return mask;
}

}  // namespace

namespace ondo {

double *get_mask(const double *table, int table_len, double half_length,
                 int *out_len, double tolerance) noexcept {
  if (!out_len || !table || table_len <= 0) return nullptr;
  // Also rules out -inf, whose truncation to int would be undefined; -0.0
  // passes and is treated as 0.
  if (half_length < 0.0) return nullptr;

  const double m = (table_len - 1) * 0.5;
  if (half_length > m || std::isnan(half_length)) {
    // Interpolation needs two knots, that is a table of three entries or
    // more; interp_linear would raise an R error for fewer.
    if (table_len < 3) return nullptr;
    const int k = interpolated_half(half_length);
    if (k <= 0) return nullptr;
    return interpolated_mask(table, table_len, m, half_length, k, out_len,
                             tolerance)
        .release();
  }

  // 0 <= L <= m here, so truncating L to int is defined.
  const int whole = static_cast<int>(half_length);
  Mask mask = half_length == whole
                  ? exact_length_mask(table, table_len, whole)
                  : fractional_mask(table, table_len, half_length);
  if (!mask.values) return nullptr;
  *out_len = mask.length;
  return mask.values.release();
}

}  // namespace ondo
