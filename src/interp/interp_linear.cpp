#include <algorithm>
#include <cstddef>

#include "interp/fatal.h"
#include "interp/interp.h"
#include "interp/result.h"
#include "util/parallel.h"

namespace {

// A NaN pair fails too: the check asks for a strict rise.
bool strictly_increasing(int nd, const double *t) {
  for (int j = 1; j < nd; ++j)
    if (!(t[j - 1] < t[j])) return false;
  return true;
}

// Left end of the interval used for t: the first interior abscissa above t
// closes it; otherwise the last interval is used (also for NaN, which is
// above nothing).  The abscissas rise strictly, so a binary search finds the
// same abscissa as a scan from the left.
int left_data_point(int nd, const double *t_data, double t) {
  const double *first_above = std::upper_bound(t_data + 1, t_data + nd - 1, t);
  return static_cast<int>(first_above - t_data) - 1;
}

}  // namespace

namespace ondo {

double *interp_linear(int m, int nd, const double *t_data, const double *y_data,
                      int ne, const double *t_eval) noexcept {
  if (nd < 2)
    report_fatal("INTERP_LINEAR - Fatal error\n",
                 "  At least two data points are needed (ND < 2).\n");
  if (!strictly_increasing(nd, t_data))
    report_fatal(
        "INTERP_LINEAR - Fatal error\n",
        "  Independent variable array T_DATA is not strictly increasing.\n");

  const std::size_t rows = m > 0 ? static_cast<std::size_t>(m) : 0;
  const std::size_t cols = ne > 0 ? static_cast<std::size_t>(ne) : 0;
  double *y_eval = new_result(matrix_count(m, ne));
  if (!y_eval) return nullptr;

  // Each evaluation point's column is independent of the others.
  ondo::for_each_stretch(cols, [=](std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to; ++k) {
      const double t = t_eval[k];
      const int l = left_data_point(nd, t_data, t);
      const int r = l + 1;
      for (std::size_t i = 0; i < rows; ++i) {
        const double left_weighted = (t_data[r] - t) * y_data[i + l * rows];
        const double right_weighted = (t - t_data[l]) * y_data[i + r * rows];
        y_eval[i + k * rows] =
            (left_weighted + right_weighted) / (t_data[r] - t_data[l]);
      }
    }
  });
  return y_eval;
}

}  // namespace ondo
