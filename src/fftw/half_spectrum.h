// The spectral steps of the filter on half spectra.  A placed mask is
// circularly symmetric and a signal real, so the frequencies 0 .. N/2 of a
// working length N carry everything; these steps give what the same steps
// would give on all N frequencies.
#ifndef ONDO_FFTW_HALF_SPECTRUM_H
#define ONDO_FFTW_HALF_SPECTRUM_H

namespace ondo {

// The last index a floor scan of a whole symmetric spectrum of length N can
// reach, so that scanning the half spectrum S[0 .. N/2] up to it stops where
// the whole scan would: past N/2 a symmetric spectrum rises again or stays
// level, and the whole scan never goes beyond N - 2.
int half_spectrum_scan_end(int N) noexcept;

// One filter iteration over the half spectrum B[0 .. N/2] of (re, im)
// pairs: each B[k] becomes B[k] * T[k].  `diff` is the squared norm of the
// change and `base` that of B before it, both over all N frequencies
// (frequency 0 and, for even N, N/2 once, every other twice).  The sums are
// taken in an order that depends on N alone (blocks of frequencies, each
// summed in interleaved partial sums, the blocks added in order), so they
// are the same bits at any thread count.
struct PowerStep {
  double diff = 0.0;
  double base = 0.0;
};
PowerStep advance_power(double *B, const double *T, int N) noexcept;

}  // namespace ondo

#endif
