#include "rapi/engines.h"

#include "fftw/fft_backend.h"
#include "fif/exact_backend.h"
#include "util/block_cache.h"

namespace ondo {

Decomposition decompose_signal(double *x, int n, const Options &options,
                               Engine engine, Observer &observer) noexcept {
  // Declared first, so that it goes last, when the backend and everything
  // else of this decomposition have released their blocks into it.
  BlockCache long_blocks;
  if (engine == Engine::kFft) {
    FftBackend fft;
    return decompose(x, n, options, fft, &observer);
  }
  ExactBackend exact;
  return decompose(x, n, options, exact, &observer);
}

Decomposition decompose_channels(double *x, int n, int channels,
                                 const Options &options, Engine engine,
                                 Observer &observer, JointRule rule) noexcept {
  BlockCache long_blocks;
  if (engine == Engine::kFft) {
    FftJointBackend fft;
    return decompose_joint(x, n, channels, options, fft, &observer, rule);
  }
  ExactJointBackend exact;
  return decompose_joint(x, n, channels, options, exact, &observer, rule);
}

}  // namespace ondo
