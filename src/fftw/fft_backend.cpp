#include "fftw/fft_backend.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <utility>

#include "fftw/half_spectrum.h"
#include "util/block_cache.h"
#include "util/parallel.h"

namespace ondo {
namespace {

// Makes the block of `a` hold n doubles, keeping its first values; on
// failure `a` is left as it was and false returned.  A block that holds
// them already stays as it is: shrunk, a recycled block would no longer
// serve the requests of its size (util/block_cache.h).
bool resize(HeapArray<double> &a, std::size_t n) noexcept {
  const std::size_t bytes = byte_count<double>(n);
  if (bytes && usable_bytes(a.get()) >= bytes) return true;
  void *moved = bytes ? noted(std::realloc(a.get(), bytes)) : nullptr;
  if (!moved) return false;
  a.release();
  a.reset(static_cast<double *>(moved));
  return true;
}

}  // namespace

HeapArray<double> half_spectrum(HeapArray<double> samples, int N,
                                FftPlans &plans) noexcept {
  if (!resize(samples, 2 * half_spectrum_length(N))) return nullptr;
  if (!plans.real_forward(N, samples.get(), samples.get())) return nullptr;
  return samples;
}

namespace {

// The floor of the first `moved` values of S, when they hold where a scan
// up to `last` stops: the scan stops before the last of them, or they reach
// `last`.  Then those values are made the transfer function too.
bool floor_of_moved(double *S, std::size_t moved, int last,
                    SpectralFloor &floor) noexcept {
  const int limit = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(last), moved - 1));
  floor = spectral_floor(S, limit);
  if (floor.index == limit && limit < last) return false;
  transfer_from_spectrum(S, moved, floor.value);
  return true;
}

// Makes the half spectrum B of H frequencies the transfer function, one
// value per frequency, B[k] = 1 - S[k] lowered by the floor, S[k] being the
// real part B[2k]; returns the floor, scanned up to `last`.  The real parts
// move down in rounds, the indices [2^j, 2^(j+1)) in round j: a round reads
// [2^(j+1), 2^(j+2)), which only later rounds write, so the outputs of a
// round are independent.  Once the values moved hold the floor, each value
// is made the transfer function as it moves, in the same sweep.
SpectralFloor transfer_down(double *B, std::size_t H, int last) noexcept {
  SpectralFloor floor;
  bool found = floor_of_moved(B, 1, last, floor);
  for (std::size_t first = 1; first < H; first *= 2) {
    const std::size_t end = std::min(H, 2 * first);
    double *out = B + first;
    const double *in = B + 2 * first;
    if (found) {
      const double value = floor.value;
      for_each_stretch(end - first, [out, in, value](std::size_t a, std::size_t b) {
        for (std::size_t k = a; k < b; ++k) out[k] = 1.0 - lowered(in[2 * k], value);
      });
    } else {
      for_each_stretch(end - first, [out, in](std::size_t a, std::size_t b) {
        for (std::size_t k = a; k < b; ++k) out[k] = in[2 * k];
      });
      found = floor_of_moved(B, end, last, floor);
    }
  }
  return floor;
}

}  // namespace

// The placed mask is circularly symmetric, so its spectrum is the real
// parts of its transform.
bool FftBackend::prepare(HeapArray<double> placed_mask, int N,
                         const FilterControls &, Transfer &transfer) noexcept {
  plans_.release_other_lengths(N);
  HeapArray<double> T = half_spectrum(std::move(placed_mask), N, plans_);
  if (!T) return false;
  transfer.floor = transfer_down(T.get(), half_spectrum_length(N), half_spectrum_scan_end(N));
  transfer.values = std::move(T);
  transfer.length = N;
  return true;
}

HeapArray<double> FftBackend::starting_spectrum(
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

// The filtered part's Hartley coefficients go to a block of their own for
// every channel but the last, which takes T's block, spent as it is read.
FilterStep FftBackend::apply(Transfer &transfer, ChannelBlocks &signals,
                             const FilterControls &controls,
                             ChannelBlocks &filtered) noexcept {
  FilterStep step;
  const int N = transfer.length;
  const int channels = signals.count();
  ChannelBlocks X;
  if (!X.reset(channels)) return step;
  for (int c = 0; c < channels; ++c) {
    X[c] = starting_spectrum(c, std::move(signals[c]), N, controls);
    if (!X[c]) return step;
  }
  carried_length_ = 0;
  step.floored = true;
  step.floor = transfer.floor;

  const double *T = transfer.values.get();
  int F = 0;
  {
    PowerSums sums;
    if (!sums.start_half(channels, [&X](int c) { return X[c].get(); }, T, N))
      return step;
    F = converged_power(sums, controls);
  }
  if (F == 0) return step;
  if (!filtered.reset(channels)) return step;
  if (controls.carry_residual && !carried_.reset(channels)) return step;
  for (int c = 0; c < channels; ++c) {
    HeapArray<double> h = c + 1 < channels
                              ? heap_alloc<double>(2 * half_spectrum_length(N))
                              : std::move(transfer.values);
    if (!h) return step;
    split_power(X[c].get(), T, N, F, h.get());
    filtered[c] = controls.carry_residual
                      ? heap_alloc<double>(static_cast<std::size_t>(N))
                      : std::move(X[c]);
    if (!filtered[c] || !plans_.samples_from_hartley(N, h.get(), filtered[c].get()))
      return step;
    if (controls.carry_residual) carried_[c] = std::move(X[c]);
  }
  if (controls.carry_residual) carried_length_ = N;
  step.iterations = F;
  return step;
}

bool FftBackend::power_spectrum(const double *x, int n,
                                double *power) noexcept {
  HeapArray<double> samples = heap_alloc<double>(static_cast<std::size_t>(n));
  if (!samples) return false;
  std::copy(x, x + n, samples.get());
  const HeapArray<double> X = half_spectrum(std::move(samples), n, plans_);
  if (!X) return false;
  const std::size_t H = half_spectrum_length(n);
  for (std::size_t k = 0; k < H; ++k)
    power[k] = X[2 * k] * X[2 * k] + X[2 * k + 1] * X[2 * k + 1];
  return true;
}

}  // namespace ondo
