// The FFT engine: the spectral work of an IMF on FFTW's transforms of half
// spectra, with the powers of the transfer function taken as running
// products.  Everything around it (masks, extrema, working lengths, the
// floor scan, the convergence test) is the driver's, shared with the exact
// engine.  One backend serves one decomposition: it keeps the plans of the
// working lengths it meets until it goes, and, when the signal is not
// repeated, the spectrum of the residual each IMF leaves, so that the next
// IMF on the same working length starts from it instead of transforming the
// residual's samples again.
#ifndef ONDO_FFTW_FFT_BACKEND_H
#define ONDO_FFTW_FFT_BACKEND_H

#include "fftw/fftw.h"
#include "fif/backend.h"

namespace ondo {

// N real samples made into their half spectrum, in their own block grown to
// hold it.  Null when the block cannot grow or the transform fails.
HeapArray<double> half_spectrum(HeapArray<double> samples, int N,
                                FftPlans &plans) noexcept;

class FftBackend final : public SpectralBackend {
 public:
  // The transfer function 1 - S on frequencies 0 .. N/2, S being the
  // mask's spectrum lowered by its floor.
  bool prepare(HeapArray<double> placed_mask, int N,
               const FilterControls &controls,
               Transfer &transfer) noexcept override;
  // One transfer function on the half spectra of all channels, the power
  // sums of every channel read by one convergence test, and each channel's
  // residual spectrum carried to the next IMF.
  FilterStep apply(Transfer &transfer, ChannelBlocks &signals,
                   const FilterControls &controls,
                   ChannelBlocks &filtered) noexcept override;

  bool holds_residual() const noexcept override { return carried_length_ > 0; }

  bool power_spectrum(const double *x, int n, double *power) noexcept override;

 private:
  // Channel c's half spectrum to start from: the carried one when the
  // controls say the signal continues the last and the length is the same,
  // else the transform of the signal.  Null on failure, and when there is
  // neither.
  HeapArray<double> starting_spectrum(int c, HeapArray<double> signal, int N,
                                      const FilterControls &controls) noexcept;

  FftPlans plans_;
  ChannelBlocks carried_;   // the last residuals' half spectra
  int carried_length_ = 0;  // their working length, 0 when none is held
};

}  // namespace ondo

#endif
