#include "rapi/engines.h"

#include "fftw/fft_backend.h"
#include "fif/exact_backend.h"
#include "util/block_cache.h"

namespace ondo {

Decomposition extract_imfs_with_engine(const SignalSet &set,
                                       const Options &options, Engine engine,
                                       Observer &observer,
                                       JointRule rule) noexcept {
  // Declared first, so that it goes last, when the backend and everything
  // else of this decomposition have released their blocks into it.
  BlockCache long_blocks;
  const ExtremumPolicy counted_only{rule, nullptr};
  if (engine == Engine::kFft) {
    FftBackend fft;
    return extract_imfs(set, options, fft, &observer, counted_only);
  }
  ExactBackend exact;
  return extract_imfs(set, options, exact, &observer, counted_only);
}

}  // namespace ondo
