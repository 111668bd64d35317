/*
 * Wraps the channels and the mask rule for decompose_set, which does the decomposition.
 */
#include "joint/driver.h"

namespace ondo {

Decomposition decompose_joint(double *x, int n, int channels,
                              const Options &options, SpectralBackend &backend,
                              Observer *observer, JointRule rule) noexcept {
  // With n = 100, channel 2 starts at x[200].
  return decompose_set(SignalSet{x, n, channels}, options, backend, observer,
                       ExtremumPolicy{rule, nullptr});
}

}  // namespace ondo
