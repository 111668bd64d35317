// The spectral work of one IMF of several channels: one mask, one transfer
// function, one power for all, so that IMF k of every channel is the same
// band.  One backend per engine, for the joint driver.
#ifndef ONDO_JOINT_BACKEND_H
#define ONDO_JOINT_BACKEND_H

#include "fftw/fftw.h"
#include "fif/options.h"
#include "joint/channel_blocks.h"
#include "ondo.h"
#include "util/heap.h"

namespace ondo {

class JointBackend {
 public:
  // Filters one IMF out of each channel on the working length N: takes over
  // signals[c] (N values each; empty where holds_residual() allows it) and
  // `placed_mask`, writes the record's min_index, min_value and iterations
  // (the same for every channel) and leaves channel c's N filtered samples
  // in filtered[c].  The power of the transfer function is the first at
  // which the filter iteration of all channels together converges (their
  // change and iterate norms added in channel order).  False when an
  // allocation or a transform fails or the observer asks to stop.
  virtual bool filter(ChannelBlocks &signals, HeapArray<double> placed_mask,
                      int N, const FilterControls &controls, ImfNode &record,
                      ChannelBlocks &filtered) noexcept = 0;

  // Whether the backend holds the spectra of the residuals its last IMF
  // left, as the single-channel backends' holds_residual().
  virtual bool holds_residual() const noexcept { return false; }

 protected:
  ~JointBackend() = default;
};

// The exact engine's: direct transforms, powers by pow.
class ExactJointBackend final : public JointBackend {
 public:
  bool filter(ChannelBlocks &signals, HeapArray<double> placed_mask, int N,
              const FilterControls &controls, ImfNode &record,
              ChannelBlocks &filtered) noexcept override;
};

// The FFT engine's: one transfer function on the half spectra of all
// channels, each channel's residual spectrum carried to the next IMF as
// FftBackend carries its one.
class FftJointBackend final : public JointBackend {
 public:
  bool filter(ChannelBlocks &signals, HeapArray<double> placed_mask, int N,
              const FilterControls &controls, ImfNode &record,
              ChannelBlocks &filtered) noexcept override;

  bool holds_residual() const noexcept override { return carried_length_ > 0; }

 private:
  // Channel c's half spectrum to start from, as FftBackend's
  // starting_spectrum(); null on failure.
  HeapArray<double> starting_spectrum(int c, HeapArray<double> signal, int N,
                                      const FilterControls &controls) noexcept;

  FftPlans plans_;
  ChannelBlocks carried_;    // the last residuals' half spectra
  int carried_length_ = 0;   // their working length, 0 when none is held
};

}  // namespace ondo

#endif
