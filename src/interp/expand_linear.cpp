// Linear refinement: a vector with points inserted between its samples
// (optionally with margins that extend its end lines) and a matrix resampled
// bilinearly over the unit square.
#include <cstddef>
#include <cstdint>

#include "interp/interp.h"
#include "interp/result.h"

namespace {

// The point i steps of 1/q from `from` towards `to`; i may lie outside
// 0..q, which extends the line.  The weights are whole numbers converted to
// double, and both products are added before the one division.
double step_between(double from, double to, std::int64_t i, std::int64_t q) {
  const double from_weighted = static_cast<double>(q - i) * from;
  const double to_weighted = static_cast<double>(i) * to;
  return (from_weighted + to_weighted) / static_cast<double>(q);
}

// Writes x with n_insert points inserted into each interval; returns the
// position after the last value written.
double *write_refined(int n, const double *x, int n_insert, double *out) {
  const std::int64_t q = static_cast<std::int64_t>(n_insert) + 1;
  for (int i = 0; i + 1 < n; ++i) {
    *out++ = x[i];
    for (std::int64_t j = 1; j <= n_insert; ++j)
      *out++ = step_between(x[i], x[i + 1], j, q);
  }
  *out++ = x[n - 1];
  return out;
}

std::size_t refined_count(int n, int n_insert) {
  return static_cast<std::size_t>(n - 1) *
             (static_cast<std::size_t>(n_insert) + 1) +
         1;
}

// One axis of the bilinear resampling: where output sample `index` of
// `count_out` lies on [0, 1] (the middle when there is only one), and the
// cell [lo, hi] of the `count_in` input samples that it is drawn from.
struct GridCell {
  double at;
  int lo, hi;
  double at_lo, at_hi;
};

GridCell grid_cell(int index, int count_out, int count_in) {
  GridCell c;
  c.at = count_out == 1 ? 0.5
                        : static_cast<double>(index) /
                              static_cast<double>(count_out - 1);
  const double last = static_cast<double>(count_in - 1);
  c.lo = static_cast<int>(c.at * last);
  if (c.lo > count_in - 2) c.lo = count_in - 2;  // the far edge uses the last cell
  c.hi = c.lo + 1;
  c.at_lo = static_cast<double>(c.lo) / last;
  c.at_hi = static_cast<double>(c.hi) / last;
  return c;
}

}  // namespace

namespace ondo {

double *r8vec_expand_linear(int n, const double *x, int n_insert) noexcept {
  if (n < 1 || n_insert < 0) return nullptr;
  double *out = new_result(refined_count(n, n_insert));
  if (!out) return nullptr;
  write_refined(n, x, n_insert, out);
  return out;
}

double *r8vec_expand_linear2(int n, const double *x, int n_before, int n_insert,
                             int n_after) noexcept {
  if (n_before < 0 || n_insert < 0 || n_after < 0) return nullptr;
  // The margins continue the end intervals, so they need two points.
  if (n < 2 && !(n == 1 && n_before == 0 && n_after == 0)) return nullptr;
  const std::size_t count = static_cast<std::size_t>(n_before) +
                            refined_count(n, n_insert) +
                            static_cast<std::size_t>(n_after);
  double *out = new_result(count);
  if (!out) return nullptr;

  const std::int64_t q = static_cast<std::int64_t>(n_insert) + 1;
  double *pos = out;
  if (n_before > 0) {
    // Farthest point first.
    const double xl = x[0] - (x[1] - x[0]);
    for (std::int64_t i = q - n_before; i <= q - 1; ++i)
      *pos++ = step_between(xl, x[0], i, q);
  }
  pos = write_refined(n, x, n_insert, pos);
  if (n_after > 0) {
    // Nearest point first.
    const double xr = (x[n - 1] - x[n - 2]) + x[n - 1];
    for (std::int64_t i = 1; i <= n_after; ++i)
      *pos++ = step_between(x[n - 1], xr, i, q);
  }
  return out;
}

double *r8mat_expand_linear2(int m, int n, const double *a, int m_out,
                             int n_out) noexcept {
  // A cell needs two rows and two columns.
  if (m < 2 || n < 2) return nullptr;
  double *out = new_result(matrix_count(m_out, n_out));
  if (!out) return nullptr;
  const std::size_t rows = static_cast<std::size_t>(m);
  const std::size_t rows_out = m_out > 0 ? static_cast<std::size_t>(m_out) : 0;

  for (int j = 0; j < n_out; ++j) {
    const GridCell col = grid_cell(j, n_out, n);
    const double *a_lo = a + static_cast<std::size_t>(col.lo) * rows;
    const double *a_hi = a + static_cast<std::size_t>(col.hi) * rows;
    for (int i = 0; i < m_out; ++i) {
      const GridCell row = grid_cell(i, m_out, m);
      const double col_to_hi = col.at_hi - col.at;
      const double col_from_lo = col.at - col.at_lo;
      const double row_to_hi = row.at_hi - row.at;
      const double row_from_lo = row.at - row.at_lo;
      const double t11 = (col_to_hi * row_to_hi) * a_lo[row.lo];
      const double t21 = (col_to_hi * row_from_lo) * a_lo[row.hi];
      const double t12 = (col_from_lo * row_to_hi) * a_hi[row.lo];
      const double t22 = (col_from_lo * row_from_lo) * a_hi[row.hi];
      const double area =
          (col.at_hi - col.at_lo) * (row.at_hi - row.at_lo);
      out[static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * rows_out] =
          (((t11 + t21) + t12) + t22) / area;
    }
  }
  return out;
}

}  // namespace ondo
