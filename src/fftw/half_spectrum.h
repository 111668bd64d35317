// The spectral steps of the filter on half spectra.  A placed mask is
// circularly symmetric and a signal real, so the frequencies 0 .. N/2 of a
// working length N carry everything; these steps give what the same steps
// would give on all N frequencies.
#ifndef ONDO_FFTW_HALF_SPECTRUM_H
#define ONDO_FFTW_HALF_SPECTRUM_H

#include <cstddef>

#include "fif/backend.h"
#include "fif/options.h"
#include "util/heap.h"
#include "util/parallel.h"

namespace ondo {

// The last index a floor scan of a whole symmetric spectrum of length N can
// reach, so that scanning the half spectrum S[0 .. N/2] up to it stops where
// the whole scan would: past N/2 a symmetric spectrum rises again or stays
// level, and the whole scan never goes beyond N - 2.
int half_spectrum_scan_end(int N) noexcept;

// The convergence sums of the filter iteration of a half spectrum
// B[0 .. N/2] of (re, im) pairs by T, power after power, without touching
// B: at power F the iterate before the step is B T^(F-1), so the sums are
// of |B[k]|^2 T[k]^(2F-2) (T[k] - 1)^2 and of |B[k]|^2 T[k]^(2F-2).  Each
// frequency carries |B[k]|^2 T[k]^(2F-2) as a running product, and a call
// takes several powers in one sweep, a cache-sized block of frequencies at
// a time: the data is read once per sweep instead of once per power.
//
// Where T[k] is exactly 1 (the lowered mask spectrum is 0: most frequencies
// once masks grow long) the term never changes and adds nothing to the
// change, so only the other frequencies are visited.  Sums count frequency
// 0 and, for even N, N/2 once and every other twice (as k and N - k), and
// are taken in an order fixed by N and T alone (blocks of frequencies, each
// summed in interleaved partial sums, the blocks added in order), so they
// are the same bits at any thread count and however the powers are split
// between calls.
class PowerSums {
 public:
  // The most powers one call of next() takes.
  static constexpr int kMaxPowers = 8;

  // Prepares the sums of B by T, before the first power.  False when the
  // scratch (two doubles per moving frequency) cannot be allocated.
  bool start(const double *B, const double *T, int N) noexcept;

  // Prepares the sums of `count` real coefficients of any spectrum, each
  // with its own weight (how often its value stands for a frequency of the
  // whole spectrum): coefficient.value(k), .t(k) and .weight(k), k = 0 ..
  // count - 1.  The weighted terms w v^2 are carried as the others, so a
  // weight that is a power of two changes no rounding.  The order of the
  // sums is fixed by count and T alone, as with start().
  template <class Coefficients>
  bool start_weighted(std::size_t count,
                      const Coefficients &coefficient) noexcept;

  // The steps of the next `powers` powers (1 .. kMaxPowers) in out[0 ..].
  void next(int powers, PowerStep *out) noexcept;

 private:
  // The running powers and transfer values of moving_ terms, and the
  // blocks' partial sums.
  bool allocate_moving() noexcept;

  // Moving frequencies per block: their values fit a core's cache.
  static constexpr std::size_t kBlock = 2048;

  void next_block(std::size_t b, int powers) noexcept;

  std::size_t moving_ = 0;   // interior frequencies with T != 1
  std::size_t blocks_ = 0;
  // Per moving frequency, in order: the running |B|^2 T^(2F-2), and T.
  HeapArray<double> power_, transfer_;
  HeapArray<PowerStep> partial_;  // blocks_ x kMaxPowers
  double still_base_ = 0.0;       // |B|^2 of the still frequencies, each once
  // Frequency 0 and, for even N, N/2, counted once.
  int singles_ = 0;
  double single_power_[2] = {0.0, 0.0};
  double single_t_[2] = {0.0, 0.0};
  // What the blocks' and the still terms' sums are multiplied by: 2 for a
  // half spectrum's interior frequencies, 1 for weighted coefficients.
  double interior_factor_ = 2.0;
};

// Each piece counts its moving coefficients, then copies them to where
// those of the pieces before it end and sums its still ones; the pieces'
// still sums are added in order.
template <class Coefficients>
bool PowerSums::start_weighted(std::size_t count,
                               const Coefficients &coefficient) noexcept {
  std::size_t starts[kMaxPieces + 1];
  moving_ = piece_starts(count, [&coefficient](std::size_t a, std::size_t b) {
    std::size_t moving = 0;
    for (std::size_t k = a; k < b; ++k) moving += coefficient.t(k) != 1.0;
    return moving;
  }, starts);
  if (!allocate_moving()) return false;
  double *power = power_.get();
  double *transfer = transfer_.get();
  double still[kMaxPieces] = {0.0};
  const std::size_t pieces = for_each_piece(count, [&, power, transfer](std::size_t p, std::size_t a, std::size_t b) {
    std::size_t i = starts[p];
    double sum = 0.0;
    for (std::size_t k = a; k < b; ++k) {
      const double v = coefficient.value(k);
      const double term = coefficient.weight(k) * (v * v);
      const double t = coefficient.t(k);
      if (t == 1.0) {
        sum += term;
        continue;
      }
      power[i] = term;
      transfer[i] = t;
      ++i;
    }
    still[p] = sum;
  });
  still_base_ = 0.0;
  for (std::size_t p = 0; p < pieces; ++p) still_base_ += still[p];
  singles_ = 0;
  interior_factor_ = 1.0;
  return true;
}

// The smallest power F (from 1) at which filter_converged() stops the
// filter iteration of B by T, taking the powers a sweep at a time; 0 when
// the scratch cannot be allocated or the observer asks to stop (asked
// between sweeps).
int converged_power(const double *B, const double *T, int N,
                    const FilterControls &controls) noexcept;

// The same from sums already started (either way).
int converged_power(PowerSums &sums, const FilterControls &controls) noexcept;

// The smallest power at which filter_converged() stops the filter iteration
// of several spectra together, one test on the steps of sums[0 .. count-1]
// added in that order: the spectra of channels filtered with one transfer
// function and one power.  With one spectrum, the power converged_power()
// finds for it.
int converged_power(PowerSums *sums, int count,
                    const FilterControls &controls) noexcept;

// Splits the half spectrum B into its filtered part Y and the residual, on
// every frequency 0 .. N/2: Y[k] = B[k] T[k] ... T[k] (F factors, one
// multiplication at a time) and B[k] = B[k] - Y[k].  Y is written as the
// Hartley coefficients FftPlans::samples_from_hartley() takes: h[k] =
// Re Y[k] - Im Y[k] and h[N - k] = Re Y[k] + Im Y[k], for k = 0 .. N - 1.
// h may be T's own block (2 * half_spectrum_length(N) doubles): each T[k]
// is read before h[k] is written, and h[N - k] lies beyond T.
void split_power(double *B, const double *T, int N, int F, double *h) noexcept;

}  // namespace ondo

#endif
