// Instantaneous amplitude, phase and frequency of an oscillation, read from
// its analytic signal.
//
// The analytic signal of a real sequence x of n samples is z = x + i·H(x),
// H the discrete Hilbert transform: its spectrum is x's spectrum with the
// negative frequencies removed and the positive ones doubled (frequency 0
// and, for even n, n/2 kept as they are).  Its modulus is x's instantaneous
// amplitude and its argument x's phase.
#ifndef ONDO_ANALYSIS_HILBERT_H
#define ONDO_ANALYSIS_HILBERT_H

#include "fftw/fftw.h"
#include "util/heap.h"

namespace ondo {

// What track() writes for one sequence, n doubles each.
struct InstantaneousTrack {
  double *amplitude;  // |z|
  double *phase;      // arg z in radians, unwrapped: continuous, not wrapped
                      // into (-π, π]
  double *frequency;  // the phase's rate of change in cycles per sample
};

// Scratch and transform plans for the analytic signals of sequences of one
// length n >= 2, reused from one sequence to the next.
class AnalyticSignal {
 public:
  explicit AnalyticSignal(int n) noexcept;

  // Whether the scratch could be allocated.
  bool ready() const noexcept { return static_cast<bool>(z_); }

  // The analytic signal of x (n samples), as n (re, im) pairs in z(), or
  // false when a transform cannot be planned (z() is then unspecified).
  bool compute(const double *x) noexcept;
  const double *z() const noexcept { return z_.get(); }

  // compute(x), then x's amplitude, unwrapped phase and frequency into
  // `out`.  The phase advances from sample to sample by the argument of
  // z[t] times the conjugate of z[t-1], the smallest turn in (-π, π], so it
  // follows any frequency below half a cycle per sample; the frequency is
  // its central difference (a one-sided one at the two ends) over 2π.
  bool track(const double *x, const InstantaneousTrack &out) noexcept;

 private:
  int n_;
  FftPlans plans_;
  HeapArray<double> half_;  // x's half spectrum, n/2 + 1 (re, im) pairs
  HeapArray<double> z_;     // n (re, im) pairs: x, then z's spectrum, then z
};

}  // namespace ondo

#endif
