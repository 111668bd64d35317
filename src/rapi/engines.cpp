#include "rapi/engines.h"

#include "fftw/fft_backend.h"
#include "fif/exact_backend.h"

namespace ondo {

Decomposition decompose_with_engine(double *x, int n, const Options &options,
                                    Engine engine, Observer &observer) noexcept {
  MaxMinList extrema{nullptr, 0};
  if (engine == Engine::kFft) {
    FftBackend fft;
    return decompose(x, n, options, fft, &observer, extrema);
  }
  ExactBackend exact;
  return decompose(x, n, options, exact, &observer, extrema);
}

}  // namespace ondo
