// Lagrange interpolation of m-component data: the basis values of the data
// abscissas at the evaluation points, and the matrix product that weighs
// the data with them.
#include <cstddef>

#include "interp/interp.h"
#include "interp/result.h"
#include "util/heap.h"

namespace ondo {

double *lagrange_value(int nd, const double *t_data, int ne,
                       const double *t_eval) noexcept {
  const std::size_t rows = nd > 0 ? static_cast<std::size_t>(nd) : 0;
  const std::size_t cols = ne > 0 ? static_cast<std::size_t>(ne) : 0;
  double *basis = new_result(matrix_count(nd, ne));
  if (!basis) return nullptr;

  for (std::size_t k = 0; k < cols; ++k)
    for (std::size_t j = 0; j < rows; ++j) basis[j + k * rows] = 1.0;

  // Basis polynomial j is the product over every other abscissa i of
  // (t - t_i) / (t_j - t_i), one factor at a time with i ascending.
  for (std::size_t j = 0; j < rows; ++j) {
    for (std::size_t i = 0; i < rows; ++i) {
      if (i == j) continue;
      const double denominator = t_data[j] - t_data[i];
      for (std::size_t k = 0; k < cols; ++k) {
        double &entry = basis[j + k * rows];
        entry = ((t_eval[k] - t_data[i]) * entry) / denominator;
      }
    }
  }
  return basis;
}

double *r8mat_mm_new(int rows_a, int cols_a, int cols_b, const double *a,
                     const double *b) noexcept {
  const std::size_t rows = rows_a > 0 ? static_cast<std::size_t>(rows_a) : 0;
  const std::size_t inner = cols_a > 0 ? static_cast<std::size_t>(cols_a) : 0;
  const std::size_t cols = cols_b > 0 ? static_cast<std::size_t>(cols_b) : 0;
  double *c = new_result(matrix_count(rows_a, cols_b));
  if (!c) return nullptr;

  for (std::size_t j = 0; j < cols; ++j) {
    for (std::size_t i = 0; i < rows; ++i) {
      double sum = 0.0;
      for (std::size_t k = 0; k < inner; ++k) {
        const double product = a[i + k * rows] * b[k + j * inner];
        sum += product;
      }
      c[i + j * rows] = sum;
    }
  }
  return c;
}

double *interp_lagrange(int m, int nd, const double *t_data,
                        const double *y_data, int ne,
                        const double *t_eval) noexcept {
  const HeapArray<double> basis(lagrange_value(nd, t_data, ne, t_eval));
  if (!basis) return nullptr;
  return r8mat_mm_new(m, nd, ne, y_data, basis.get());
}

}  // namespace ondo
