#include <algorithm>
#include <cstddef>
#include <limits>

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

// The interval used for t is closed by the first interior abscissa above t;
// when there is none (also for NaN, which is above nothing), by the last
// abscissa.  The abscissas rise strictly, so a binary search finds the same
// abscissa as a scan from the left.
class IntervalFinder {
 public:
  IntervalFinder(int nd, const double *t_data)
      : t_data_(t_data), first_(t_data + 1), end_(t_data + nd - 1), above_(first_) {}

  // The left end of t's interval.  Points that do not fall are usually
  // close together: the search goes on from the last point's abscissa,
  // below which every abscissa lies at or below t too, a few steps before
  // it falls back to a binary search of what is left.
  int left_data_point(double t) {
    const double *above = t >= last_t_ ? above_ : first_;
    for (int step = 0; above != end_ && !(t < *above); ++step) {
      if (step == kSteps) {
        above = std::upper_bound(above, end_, t);
        break;
      }
      ++above;
    }
    above_ = above;
    last_t_ = t;
    return static_cast<int>(above_ - t_data_) - 1;
  }

 private:
  static constexpr int kSteps = 8;
  const double *t_data_;
  const double *first_;
  const double *end_;
  const double *above_;
  double last_t_ = -std::numeric_limits<double>::infinity();
};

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
    IntervalFinder finder(nd, t_data);
    for (std::size_t k = from; k < to; ++k) {
      const double t = t_eval[k];
      const int l = finder.left_data_point(t);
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
