// Parameters for a sequence of points, the nd columns of an m x nd matrix.
#include <cmath>
#include <cstddef>

#include "interp/interp.h"
#include "interp/result.h"

namespace {

// Euclidean distance between columns j - 1 and j; the squares are summed
// from 0.0 with the component ascending.
double step_length(std::size_t m, const double *y_data, std::size_t j) {
  double sum = 0.0;
  for (std::size_t i = 0; i < m; ++i) {
    const double d = y_data[i + j * m] - y_data[i + (j - 1) * m];
    const double square = d * d;
    sum += square;
  }
  return std::sqrt(sum);
}

}  // namespace

namespace ondo {

// Cumulative length of the polygon through the points.
double *parameterize_arc_length(int m, int nd, const double *y_data) noexcept {
  // The first parameter is always written, so at least one point is needed.
  if (nd < 1) return nullptr;
  double *t = new_result(static_cast<std::size_t>(nd));
  if (!t) return nullptr;
  const std::size_t rows = m > 0 ? static_cast<std::size_t>(m) : 0;
  t[0] = 0.0;
  for (std::size_t j = 1; j < static_cast<std::size_t>(nd); ++j)
    t[j] = t[j - 1] + step_length(rows, y_data, j);
  return t;
}

// The position of each point; the points themselves are not read.
double *parameterize_index(int /*m*/, int nd,
                           const double * /*y_data*/) noexcept {
  const std::size_t count = nd > 0 ? static_cast<std::size_t>(nd) : 0;
  double *t = new_result(count);
  if (!t) return nullptr;
  for (std::size_t j = 0; j < count; ++j) t[j] = static_cast<double>(j);
  return t;
}

}  // namespace ondo
