// The spectral steps of the filter on half spectra.  A placed mask is
// circularly symmetric and a signal real, so the frequencies 0 .. N/2 of a
// working length N carry everything; these steps give what the same steps
// would give on all N frequencies.
#ifndef ONDO_FFTW_HALF_SPECTRUM_H
#define ONDO_FFTW_HALF_SPECTRUM_H

#include <cstddef>

#include "fftw/fftw.h"
#include "fif/convergence.h"
#include "fif/options.h"
#include "util/lanes.h"
#include "util/heap.h"
#include "util/parallel.h"

namespace ondo {

// The last index a floor scan of a whole symmetric spectrum of length N can
// reach, so that scanning the half spectrum S[0 .. N/2] up to it stops where
// the whole scan would: past N/2 a symmetric spectrum rises again or stays
// level, and the whole scan never goes beyond N - 2.
int half_spectrum_scan_end(int N) noexcept;

// How the power sums read a spectrum: `frequencies` values, each a (re, im)
// pair when `complex`, else one real value.
struct SpectrumShape {
  std::size_t frequencies;
  bool complex;
};

// The weights of the half spectrum of a real sequence of length N, as a
// table of PowerSums::start() reads them: frequency 0 and, for even N, N/2
// stand for themselves alone, every other k for itself and N - k.
struct HalfSpectrumWeights {
  std::size_t last;  // N/2, the last frequency of the half spectrum
  bool even;

  explicit HalfSpectrumWeights(int N) noexcept
      : last(half_spectrum_length(N) - 1), even(N % 2 == 0) {}
  double operator()(std::size_t k) const noexcept {
    return k == 0 || (even && k == last) ? 1.0 : 2.0;
  }
};

// The convergence sums of the filter iteration of several spectra B_c by
// one transfer function T, power after power, without touching the
// spectra: at power F the iterate before the step is B T^(F-1), so the sums
// are of w[k] |B[k]|^2 T[k]^(2F-2) (T[k] - 1)^2 and of w[k] |B[k]|^2
// T[k]^(2F-2), w[k] being how many frequencies of the whole spectrum
// frequency k stands for (a weight table: a half spectrum's, an image's).
// Each frequency carries w |B[k]|^2 T[k]^(2F-2) as a running product, and
// a call takes several powers in one sweep, a cache-sized block of
// frequencies at a time: the data is read once per sweep instead of once
// per power.  A weight that is a power of two changes no rounding.
//
// Where T[k] is exactly 1 (the lowered mask spectrum is 0: most frequencies
// once masks grow long) the term never changes and adds nothing to the
// change, so only the other frequencies are visited; which they are depends
// on T alone, so the spectra share them.  The sums of each spectrum are
// taken in an order fixed by the shape and T alone (blocks of frequencies,
// each summed in interleaved partial sums, the blocks added in order), and
// the spectra's sums are added in their order, so they are the same bits
// at any thread count and however the powers are split between calls.
class PowerSums {
 public:
  // The most powers one call of next() takes.
  static constexpr int kMaxPowers = 8;

  // Prepares the sums of the spectra spectrum(0) .. spectrum(count - 1)
  // (each a const double *, of `shape`) by T (one value per frequency) with
  // the weights weight(k), before the first power.  False when the scratch
  // (count + 1 doubles per moving frequency) cannot be allocated.
  template <class Spectra, class Weights>
  bool start(int count, const Spectra &spectrum, const double *T,
             SpectrumShape shape, const Weights &weight) noexcept;

  // start() for half spectra of length N.
  template <class Spectra>
  bool start_half(int count, const Spectra &spectrum, const double *T,
                  int N) noexcept {
    return start(count, spectrum, T, SpectrumShape{half_spectrum_length(N), true},
                 HalfSpectrumWeights(N));
  }

  // The steps of the next `powers` powers (1 .. kMaxPowers) in out[0 ..],
  // the spectra's added in order.
  void next(int powers, PowerStep *out) noexcept;

 private:
  // Moving frequencies per block: their values fit a core's cache.
  static constexpr std::size_t kBlock = 2048;

  // Counts the moving frequencies of T in pieces (starts[p]: where piece
  // p's go) and allocates the scratch for `spectra` spectra.
  bool allocate_moving(const double *T, std::size_t frequencies, int spectra,
                       std::size_t *starts) noexcept;
  // Sorts frequencies a .. b-1 of the spectrum B: the moving ones' terms go
  // to power[0 ..] (and their T to transfer[0 ..], when given), the still
  // ones' are summed, and the sum returned.
  template <class Weights>
  static double sort_piece(const double *B, const double *T, SpectrumShape shape,
                           const Weights &weight, std::size_t a, std::size_t b,
                           double *power, double *transfer) noexcept;
  void next_block(std::size_t task, int powers) noexcept;

  std::size_t moving_ = 0;  // frequencies with T != 1
  std::size_t blocks_ = 0;  // blocks of them
  int spectra_ = 0;
  // Per spectrum, per moving frequency in order: the running w |B|^2
  // T^(2F-2); then per spectrum the w |B|^2 of its still frequencies.
  HeapArray<double> power_;
  HeapArray<double> transfer_;    // T of each moving frequency
  HeapArray<PowerStep> partial_;  // spectra_ x blocks_ x kMaxPowers
};

// The weighted squared norm of frequency k of a spectrum of this shape.
inline double weighted_norm(const double *B, std::size_t k, SpectrumShape shape,
                            double w) noexcept {
  const double norm = shape.complex ? B[2 * k] * B[2 * k] + B[2 * k + 1] * B[2 * k + 1]
                                    : B[k] * B[k];
  return w * norm;
}

// The still frequencies of a piece are summed in four interleaved partial
// sums, added pairwise; T is copied once, with the first spectrum.
template <class Weights>
double PowerSums::sort_piece(const double *B, const double *T, SpectrumShape shape,
                             const Weights &weight, std::size_t a, std::size_t b,
                             double *power, double *transfer) noexcept {
  double lanes[4] = {0.0, 0.0, 0.0, 0.0};
  std::size_t i = 0;
  for (std::size_t k = a; k < b; ++k) {
    const double term = weighted_norm(B, k, shape, weight(k));
    if (T[k] == 1.0) {
      lanes[k % 4] += term;
      continue;
    }
    power[i] = term;
    if (transfer) transfer[i] = T[k];
    ++i;
  }
  return pairwise_sum(lanes);
}

template <class Spectra, class Weights>
bool PowerSums::start(int count, const Spectra &spectrum, const double *T,
                      SpectrumShape shape, const Weights &weight) noexcept {
  std::size_t starts[kMaxPieces + 1];
  if (!allocate_moving(T, shape.frequencies, count, starts)) return false;
  for (int c = 0; c < count; ++c) {
    double *power = power_.get() + static_cast<std::size_t>(c) * moving_;
    double *transfer = c == 0 ? transfer_.get() : nullptr;
    double still[kMaxPieces] = {0.0};
    const double *B = spectrum(c);
    const std::size_t pieces = for_each_piece(shape.frequencies, [&, B, power, transfer](std::size_t p, std::size_t a, std::size_t b) {
      still[p] = sort_piece(B, T, shape, weight, a, b, power + starts[p],
                            transfer ? transfer + starts[p] : nullptr);
    });
    double &still_base = power_[static_cast<std::size_t>(count) * moving_ + c];
    still_base = 0.0;
    for (std::size_t p = 0; p < pieces; ++p) still_base += still[p];
  }
  return true;
}

// The smallest power F (from 1) at which filter_converged() stops the
// filter iteration of the spectra the sums were started with, tested on
// their steps added together, taking the powers a sweep at a time; 0 when
// the observer asks to stop (asked between sweeps).
int converged_power(PowerSums &sums, const FilterControls &controls) noexcept;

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
