// Nearest-neighbour interpolation over sorted abscissas.
#include <cstddef>
#include <cstring>

#include "interp/interp.h"
#include "interp/result.h"

namespace ondo {
namespace {

// Bisection over an ascending vector with value inside [a[0], a[n-1]].
// Bounds count from 1; a value that compares with nothing (NaN) moves the
// lower bound, so it ends at the last element.
int nearest_in_ascending(int n, const double *a, double value) {
  int lo = 1, hi = n;
  while (lo < hi - 1) {
    const int mid = lo + (hi - lo) / 2;
    if (value == a[mid - 1]) return mid - 1;
    if (value < a[mid - 1])
      hi = mid;
    else
      lo = mid;
  }
  // A tie goes to the larger index.
  return r8_abs(value - a[lo - 1]) < r8_abs(value - a[hi - 1]) ? lo - 1 : hi - 1;
}

// Only the two ends are candidates here; a tie, and a NaN, go to index 0.
int nearest_end_of_descending(int n, const double *a, double value) {
  if (value < a[n - 1]) return n - 1;
  if (value > a[0]) return 0;
  return r8_abs(value - a[n - 1]) < r8_abs(value - a[0]) ? n - 1 : 0;
}

}  // namespace

int r8vec_sorted_nearest0(int n, const double *a, double value) noexcept {
  if (n < 1) return -1;
  if (n == 1) return 0;
  if (!(a[0] < a[n - 1])) return nearest_end_of_descending(n, a, value);
  if (value < a[0]) return 0;
  if (value > a[n - 1]) return n - 1;
  return nearest_in_ascending(n, a, value);
}

double *interp_nearest(int m, int nd, const double *t_data,
                       const double *y_data, int ne,
                       const double *t_eval) noexcept {
  // Without data points there is no column to copy from.
  if (nd < 1) return nullptr;
  const std::size_t rows = m > 0 ? static_cast<std::size_t>(m) : 0;
  const std::size_t cols = ne > 0 ? static_cast<std::size_t>(ne) : 0;
  double *y_eval = new_result(matrix_count(m, ne));
  if (!y_eval || rows == 0) return y_eval;

  for (std::size_t k = 0; k < cols; ++k) {
    const std::size_t j =
        static_cast<std::size_t>(r8vec_sorted_nearest0(nd, t_data, t_eval[k]));
    std::memcpy(y_eval + k * rows, y_data + j * rows, rows * sizeof(double));
  }
  return y_eval;
}

}  // namespace ondo
