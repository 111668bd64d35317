// The FFT engine: the spectral work of an IMF on FFTW's transforms of half
// spectra, with the powers of the transfer function taken as running
// products.  Everything around it (masks, extrema, working lengths, the
// floor scan, the convergence test) is the driver's, shared with the exact
// engine.  One backend serves one decomposition: it keeps the plans of the
// working lengths it meets until it goes.
#ifndef ONDO_FFTW_FFT_BACKEND_H
#define ONDO_FFTW_FFT_BACKEND_H

#include "fftw/fftw.h"
#include "fif/backend.h"

namespace ondo {

class FftBackend final : public SpectralBackend {
 public:
  HeapArray<double> filter(HeapArray<double> signal,
                           HeapArray<double> placed_mask, int N,
                           const FilterControls &controls,
                           ImfNode &record) noexcept override;

 private:
  FftPlans plans_;
};

}  // namespace ondo

#endif
