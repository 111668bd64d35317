// The spectral work of one IMF, behind an interface so that engines with
// different transforms share one driver and one filtering step.  The work
// comes in two steps: prepare() makes the mask's transfer function and
// finds its floor, once per mask, and apply() filters the spectra of every
// channel of a signal set with it, so that one transfer serves them all.
#ifndef ONDO_FIF_BACKEND_H
#define ONDO_FIF_BACKEND_H

#include <cstddef>

#include "fif/convergence.h"
#include "fif/options.h"
#include "util/channel_blocks.h"
#include "util/heap.h"

namespace ondo {

// Where a mask spectrum stops descending, and its value there.
struct SpectralFloor {
  int index = 0;
  double value = 0.0;
};

// The floor of the mask spectrum S, read from 0 up to `last` at most: a
// difference that is zero, positive or NaN stops the scan.  A full
// spectrum of N values is scanned with last = N - 2.
SpectralFloor spectral_floor(const double *S, int last) noexcept;

// One value of a spectrum lowered by its floor: what would fall below zero
// becomes zero, a NaN stays NaN.
inline double lowered(double s, double floor_value) noexcept {
  const double l = s - floor_value;
  return l < 0.0 ? 0.0 : l;
}

// Lowers S[0..count-1] by the floor.
void lower_spectrum(double *S, std::size_t count, double floor_value) noexcept;

// Makes S[0..count-1] the transfer function 1 - S lowered by the floor.
void transfer_from_spectrum(double *S, std::size_t count,
                            double floor_value) noexcept;

// A mask's transfer function on the working length, in the form its
// backend keeps it, with the floor it was lowered by.
struct Transfer {
  HeapArray<double> values;
  int length = 0;
  SpectralFloor floor;
};

// What filtering one IMF found: the floor, once the spectra it lowers are
// ready (`floored`), and the power of the transfer function, 0 until the
// filtered samples are there: a failure leaves what was reached.
struct FilterStep {
  bool floored = false;
  SpectralFloor floor;
  int iterations = 0;
};

class SpectralBackend {
 public:
  // The transfer function of the placed mask (taken over; N values, the
  // mask already placed around index 0) on the working length N.  False
  // when an allocation or a transform fails or the observer asks to stop.
  virtual bool prepare(HeapArray<double> placed_mask, int N,
                       const FilterControls &controls,
                       Transfer &transfer) noexcept = 0;

  // Filters one IMF out of each channel with `transfer` (spent): takes
  // over signals[c] (N values each; empty where holds_residual() allows it)
  // and leaves channel c's N filtered samples in filtered[c].  The power is
  // the first at which the filter iteration of all channels together
  // converges (their change and iterate norms added in channel order).
  virtual FilterStep apply(Transfer &transfer, ChannelBlocks &signals,
                           const FilterControls &controls,
                           ChannelBlocks &filtered) noexcept = 0;

  // Whether the backend builds each mask itself from its half-length
  // (prepare_half_length()), as one whose spectra have more axes than a
  // line does: the driver then hands it neither a placed mask nor a
  // repeated signal, and prepare() is not called.
  virtual bool builds_masks() const noexcept { return false; }

  // The transfer function of the mask of half-length L on the backend's own
  // spectra, for a backend that builds_masks().  False when an allocation
  // or a transform fails.
  virtual bool prepare_half_length(double /*L*/, const FilterControls & /*controls*/,
                                   Transfer & /*transfer*/) noexcept {
    return false;
  }

  // Whether the backend holds the spectra of the residuals its last IMF
  // left, which apply() starts from when the next IMF continues on the
  // same working length: such a call may then be handed no samples.
  virtual bool holds_residual() const noexcept { return false; }

  // The power |X[k]|^2 of the spectrum X of the n samples x at the
  // frequencies k = 0 .. n/2, into power (n/2 + 1 values).  False when the
  // backend offers none or a transform fails.
  virtual bool power_spectrum(const double *x, int n, double *power) noexcept {
    (void)x;
    (void)n;
    (void)power;
    return false;
  }

 protected:
  ~SpectralBackend() = default;
};

}  // namespace ondo

#endif
