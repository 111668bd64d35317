// The spectral work of one IMF, behind an interface so that engines with
// different transforms share one driver and one filtering step.
#ifndef ONDO_FIF_BACKEND_H
#define ONDO_FIF_BACKEND_H

#include "fif/options.h"
#include "ondo.h"
#include "util/heap.h"

namespace ondo {

class SpectralBackend {
 public:
  // Filters one IMF on the working length N.  Takes over `signal` and
  // `placed_mask` (N values each; the mask already placed around index 0)
  // and releases each as soon as it is spent; `signal` may be null where
  // holds_residual() allows it.  Computes the mask spectrum, floors it
  // (writing the record's min_index and min_value), raises the transfer
  // function to the power the convergence test picks and returns the N
  // filtered samples, writing the record's iterations.  Null when an
  // allocation or a transform fails or the observer asks to stop.
  virtual HeapArray<double> filter(HeapArray<double> signal,
                                   HeapArray<double> placed_mask, int N,
                                   const FilterControls &controls,
                                   ImfNode &record) noexcept = 0;

  // Whether the backend holds the spectrum of the residual its last IMF
  // left, which filter() starts from when the next IMF continues on the
  // same working length: such a call may then be handed no samples.
  virtual bool holds_residual() const noexcept { return false; }

 protected:
  ~SpectralBackend() = default;
};

// The first index at which the mask spectrum S stops descending, read from
// 0 up to `last` at most: a difference that is zero, positive or NaN stops
// the scan.  A full spectrum of N values is scanned with last = N - 2.
int spectral_floor_index(const double *S, int last) noexcept;

// One value of a spectrum lowered by its floor: what would fall below zero
// becomes zero, a NaN stays NaN.
inline double lowered(double s, double floor_value) noexcept {
  const double l = s - floor_value;
  return l < 0.0 ? 0.0 : l;
}

// Lowers S[0..count-1] by the floor.
void lower_spectrum(double *S, int count, double floor_value) noexcept;

// The squared norms of one filter iteration's change and of the iterate
// before it, over all N frequencies.
struct PowerStep {
  double diff = 0.0;
  double base = 0.0;

  // Adds another spectrum's norms of the same step.
  void add(const PowerStep &other) noexcept {
    diff += other.diff;
    base += other.base;
  }
};

// Whether the filter iteration stops at power F, given the squared norms
// of the last change and of the previous iterate: the ratio is at most the
// tolerance (or NaN, as for a zero signal), or F is the last power allowed.
inline bool filter_converged(double diff, double base, int F,
                             const FilterControls &controls) noexcept {
  return !(diff / base > controls.tolerance && F < controls.max_iterations);
}

}  // namespace ondo

#endif
