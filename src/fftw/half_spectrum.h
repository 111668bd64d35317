// The spectral steps of the filter on half spectra.  A placed mask is
// circularly symmetric and a signal real, so the frequencies 0 .. N/2 of a
// working length N carry everything; these steps give what the same steps
// would give on all N frequencies.
#ifndef ONDO_FFTW_HALF_SPECTRUM_H
#define ONDO_FFTW_HALF_SPECTRUM_H

#include <cstddef>

#include "util/heap.h"

namespace ondo {

// The last index a floor scan of a whole symmetric spectrum of length N can
// reach, so that scanning the half spectrum S[0 .. N/2] up to it stops where
// the whole scan would: past N/2 a symmetric spectrum rises again or stays
// level, and the whole scan never goes beyond N - 2.
int half_spectrum_scan_end(int N) noexcept;

// The squared norms of one filter iteration's change and of the iterate
// before it, over all N frequencies.
struct PowerStep {
  double diff = 0.0;
  double base = 0.0;
};

// The filter iteration on a half spectrum B[0 .. N/2] of (re, im) pairs:
// at every power each B[k] becomes B[k] * T[k].  Where T[k] is exactly 1
// (the lowered mask spectrum is 0: most frequencies once masks grow long)
// B[k] never changes and adds nothing to the change, so only the other
// frequencies are visited; the squared norm of the still ones is taken once.
// Sums count frequency 0 and, for even N, N/2 once and every other twice
// (as k and N - k), and are taken in an order fixed by N and T alone
// (blocks of frequencies, each summed in interleaved partial sums, the
// blocks added in order), so they are the same bits at any thread count.
class FilterIteration {
 public:
  // Prepares the iteration of B (as it is before the first power) by T.
  // False when its list of frequencies cannot be allocated.
  bool start(const double *B, const double *T, int N) noexcept;

  // One power: B[k] *= T[k], with the squared norms of the change and of
  // B before it.
  PowerStep advance(double *B, const double *T) const noexcept;

 private:
  static constexpr std::size_t kBlocks = 256;

  // Where a block starts: a run and a position within it.
  struct Cursor {
    std::size_t run = 0;
    std::size_t offset = 0;
  };

  PowerStep advance_block(double *B, const double *T, std::size_t b) const noexcept;

  int N_ = 0;
  HeapArray<std::size_t> runs_;  // [start, end) of each run of moving frequencies
  std::size_t run_count_ = 0;
  std::size_t moving_ = 0;       // frequencies in the runs
  std::size_t block_size_ = 1;   // moving frequencies per block
  std::size_t blocks_ = 0;
  Cursor block_start_[kBlocks];
  double still_base_ = 0.0;      // squared norm of the still frequencies, each once
};

}  // namespace ondo

#endif
