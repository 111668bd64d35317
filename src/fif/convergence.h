// The convergence test of the filter iteration, shared by every engine.
#ifndef ONDO_FIF_CONVERGENCE_H
#define ONDO_FIF_CONVERGENCE_H

#include "fif/options.h"

namespace ondo {

// The squared norms of one filter iteration's change and of the iterate
// before it, over all N frequencies.
struct PowerStep {
  double diff = 0.0;
  double base = 0.0;

  // Adds another spectrum's norms of the same step.
  void add(const PowerStep &other) noexcept {
    diff += other.diff;
    base += other.base;
  }
};

// Whether the filter iteration stops at power F, given the squared norms
// of the last change and of the previous iterate: the ratio is at most the
// tolerance (or NaN, as for a zero signal), or F is the last power allowed.
inline bool filter_converged(double diff, double base, int F,
                             const FilterControls &controls) noexcept {
  return !(diff / base > controls.tolerance && F < controls.max_iterations);
}

}  // namespace ondo

#endif
