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
  void *moved = bytes ? std::realloc(a.get(), bytes) : nullptr;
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

// Moves the real part of each of the H frequencies of the half spectrum B
// down to its frequency's index: B[k] = B[2k].  Done in rounds, the indices
// [2^j, 2^(j+1)) in round j: a round reads [2^(j+1), 2^(j+2)), which only
// later rounds write, so the outputs of a round are independent.
void real_parts_down(double *B, std::size_t H) noexcept {
  for (std::size_t first = 1; first < H; first *= 2) {
    const std::size_t end = std::min(H, 2 * first);
    double *out = B + first;
    const double *in = B + 2 * first;
    for_each_stretch(end - first, [out, in](std::size_t a, std::size_t b) {
      for (std::size_t k = a; k < b; ++k) out[k] = in[2 * k];
    });
  }
}

}  // namespace

// The placed mask is circularly symmetric, so its spectrum is the real
// parts of its transform.
HeapArray<double> transfer_function(HeapArray<double> placed_mask, int N,
                                    ImfNode &record, FftPlans &plans) noexcept {
  HeapArray<double> T = half_spectrum(std::move(placed_mask), N, plans);
  if (!T) return nullptr;
  const std::size_t H = half_spectrum_length(N);
  real_parts_down(T.get(), H);
  record.min_index = spectral_floor_index(T.get(), half_spectrum_scan_end(N));
  record.min_value = T[record.min_index];
  double *t = T.get();
  const double floor_value = record.min_value;
  for_each_stretch(H, [t, floor_value](std::size_t a, std::size_t b) {
    for (std::size_t k = a; k < b; ++k) t[k] = 1.0 - lowered(t[k], floor_value);
  });
  return T;
}

HeapArray<double> FftBackend::starting_spectrum(
    HeapArray<double> signal, int N, const FilterControls &controls) noexcept {
  HeapArray<double> carried = std::move(carried_);
  if (carried && controls.continues_last && carried_length_ == N)
    return carried;
  carried.reset();
  if (!signal) return nullptr;
  return half_spectrum(std::move(signal), N, plans_);
}

HeapArray<double> FftBackend::filter(HeapArray<double> signal,
                                     HeapArray<double> placed_mask, int N,
                                     const FilterControls &controls,
                                     ImfNode &record) noexcept {
  HeapArray<double> X = starting_spectrum(std::move(signal), N, controls);
  if (!X) return nullptr;
  plans_.release_other_lengths(N);
  HeapArray<double> T =
      transfer_function(std::move(placed_mask), N, record, plans_);
  if (!T) return nullptr;

  const int F = converged_power(X.get(), T.get(), N, controls);
  if (F == 0) return nullptr;
  // The filtered part goes over T, spent as it is read.  The residual's
  // spectrum left in X is kept for the next step if asked for; else X's
  // block takes the filtered samples.
  split_power(X.get(), T.get(), N, F, T.get());
  HeapArray<double> y = controls.carry_residual
                            ? heap_alloc<double>(static_cast<std::size_t>(N))
                            : std::move(X);
  if (!y || !plans_.samples_from_hartley(N, T.get(), y.get())) return nullptr;
  if (controls.carry_residual) {
    carried_ = std::move(X);
    carried_length_ = N;
  }
  record.iterations = F;
  return y;
}

}  // namespace ondo
