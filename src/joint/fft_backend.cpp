// The FFT engine's filter of several channels with one mask: one transfer
// function for all channels' half spectra, the power sums of every channel
// read by one convergence test, and each channel split and carried over as
// the single channel's backend does it (fftw/fft_backend.h).
#include <cstddef>
#include <cstdlib>
#include <new>
#include <utility>

#include "fftw/fft_backend.h"
#include "fftw/half_spectrum.h"
#include "joint/backend.h"

namespace ondo {
namespace {

// The power at which the iteration of the half spectra X[c] by T converges
// for all channels together; 0 on failure or a stop.
int joint_converged_power(ChannelBlocks &X, const double *T, int N,
                          const FilterControls &controls) noexcept {
  const int channels = X.count();
  void *table = std::calloc(static_cast<std::size_t>(channels), sizeof(PowerSums));
  if (!table) return 0;
  PowerSums *sums = static_cast<PowerSums *>(table);
  for (int c = 0; c < channels; ++c) new (sums + c) PowerSums();
  bool started = true;
  for (int c = 0; c < channels && started; ++c) started = sums[c].start(X[c].get(), T, N);
  const int F = started ? converged_power(sums, channels, controls) : 0;
  for (int c = 0; c < channels; ++c) sums[c].~PowerSums();
  std::free(table);
  return F;
}

}  // namespace

HeapArray<double> FftJointBackend::starting_spectrum(
    int c, HeapArray<double> signal, int N,
    const FilterControls &controls) noexcept {
  if (carried_length_ > 0) {
    HeapArray<double> carried = std::move(carried_[c]);
    if (carried && controls.continues_last && carried_length_ == N)
      return carried;
  }
  if (!signal) return nullptr;
  return half_spectrum(std::move(signal), N, plans_);
}

bool FftJointBackend::filter(ChannelBlocks &signals,
                             HeapArray<double> placed_mask, int N,
                             const FilterControls &controls, ImfNode &record,
                             ChannelBlocks &filtered) noexcept {
  const int channels = signals.count();
  ChannelBlocks X;
  if (!X.reset(channels)) return false;
  for (int c = 0; c < channels; ++c) {
    X[c] = starting_spectrum(c, std::move(signals[c]), N, controls);
    if (!X[c]) return false;
  }
  carried_length_ = 0;
  plans_.release_other_lengths(N);
  HeapArray<double> T =
      transfer_function(std::move(placed_mask), N, record, plans_);
  if (!T) return false;

  const int F = joint_converged_power(X, T.get(), N, controls);
  if (F == 0) return false;
  if (!filtered.reset(channels)) return false;
  if (controls.carry_residual && !carried_.reset(channels)) return false;
  const std::size_t H = half_spectrum_length(N);
  for (int c = 0; c < channels; ++c) {
    // The filtered part's Hartley coefficients go to a block of their own:
    // T serves every channel.
    HeapArray<double> h = heap_alloc<double>(2 * H);
    if (!h) return false;
    split_power(X[c].get(), T.get(), N, F, h.get());
    filtered[c] = controls.carry_residual
                      ? heap_alloc<double>(static_cast<std::size_t>(N))
                      : std::move(X[c]);
    if (!filtered[c] || !plans_.samples_from_hartley(N, h.get(), filtered[c].get()))
      return false;
    if (controls.carry_residual) carried_[c] = std::move(X[c]);
  }
  if (controls.carry_residual) carried_length_ = N;
  record.iterations = F;
  return true;
}

}  // namespace ondo
