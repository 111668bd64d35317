// One IMF by filtering in the frequency domain.  The mask is placed
// circularly around index 0; the backend lowers its spectrum S by its first
// minimum and multiplies the signal's spectrum by (1 - S)^F, F being the
// first power at which one more factor changes the result by at most the
// tolerance in squared norm.  A signal shorter than the mask is repeated an
// odd number of times first, and the central repetition is cut out of the
// result.
#include "fif/filter_step.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "fif/working_length.h"
#include "util/parallel.h"

namespace ondo {

int repetition_count(int n, int mask_len) noexcept {
  if (mask_len <= n) return 1;
  // The ceiling of mask_len / n is formed in single precision; below 2^24
  // samples that is the exact ceiling.
  const float quotient = static_cast<float>(mask_len) / static_cast<float>(n);
  std::int64_t r = static_cast<std::int64_t>(ceilf(quotient));
  // Larger sizes can round the quotient down far enough to leave the mask
  // longer than the repeated signal: the exact ceiling is taken there.
  if (r * n < mask_len) r = (static_cast<std::int64_t>(mask_len) + n - 1) / n;
  // An odd count has a central repetition to cut out.
  if (r % 2 == 0) ++r;
  return r * n > INT_MAX ? 0 : static_cast<int>(r);
}

HeapArray<double> periodic_extension(const double *signal, int n,
                                     int r) noexcept {
  const std::size_t len = static_cast<std::size_t>(n);
  HeapArray<double> out = heap_alloc<double>(len * static_cast<std::size_t>(r));
  if (!out) return out;
  for (std::size_t k = 0; k < static_cast<std::size_t>(r); ++k)
    copy_spread(signal, len, out.get() + k * len);
  return out;
}

// The zeros are written here rather than left to calloc: a long array from
// calloc is mapped on first use, and when that use is a transform's threads
// reading it and then writing it in place, the threads fault page by page
// against each other.
HeapArray<double> placed_mask(const double *mask, int mask_len,
                              int N) noexcept {
  HeapArray<double> placed = heap_alloc<double>(static_cast<std::size_t>(N));
  if (!placed) return placed;
  double *p = placed.get();
  for_each_stretch(static_cast<std::size_t>(N), [p](std::size_t a, std::size_t b) {
    std::fill(p + a, p + b, 0.0);
  });
  const int h = mask_len / 2;
  for (int j = 0; j <= h; ++j) placed[j] = mask[h + j];
  for (int j = 0; j < h; ++j) placed[N - h + j] = mask[j];
  return placed;
}

HeapArray<double> central_repetition(HeapArray<double> y, int n,
                                     int r) noexcept {
  const std::size_t len = static_cast<std::size_t>(n);
  const std::size_t centre = static_cast<std::size_t>((r - 1) / 2);
  copy_spread(y.get() + centre * len, len, y.get());
  void *shrunk = std::realloc(y.get(), len * sizeof(double));
  if (shrunk) {
    y.release();
    y.reset(static_cast<double *>(shrunk));
  }
  return y;
}

namespace {

// The backend's apply() with `transfer`, the floor and the power noted in
// the record as they become known; false when no power was reached.
bool apply_transfer(Transfer &transfer, ChannelBlocks &signals,
                    SpectralBackend &backend, const FilterControls &step,
                    ImfNode &record, ChannelBlocks &y) noexcept {
  const FilterStep done = backend.apply(transfer, signals, step, y);
  if (done.floored) {
    record.min_index = done.floor.index;
    record.min_value = done.floor.value;
  }
  if (done.iterations == 0) return false;
  record.iterations = done.iterations;
  return true;
}

}  // namespace

bool filter_imf_built(double L, ChannelBlocks &signals, SpectralBackend &backend,
                      const FilterControls &controls, ImfNode &record,
                      ChannelBlocks &y) noexcept {
  Transfer transfer;
  if (!backend.prepare_half_length(L, controls, transfer)) return false;
  FilterControls step = controls;
  step.carry_residual = true;
  return apply_transfer(transfer, signals, backend, step, record, y);
}

bool filter_imf(const double *x, int n, ChannelBlocks &signals,
                const double *mask, int mask_len, SpectralBackend &backend,
                const FilterControls &controls, ImfNode &record,
                ChannelBlocks &y) noexcept {
  const int channels = signals.count();
  const int r = repetition_count(n, mask_len);
  if (r == 0) return false;
  const int N = n * r;
  if (r > 1) {
    for (int c = 0; c < channels; ++c) {
      signals[c] = periodic_extension(x + static_cast<std::size_t>(c) * n, n, r);
      if (!signals[c]) return false;
    }
  }
  HeapArray<double> placed = placed_mask(mask, mask_len, N);
  if (!placed) return false;
  Transfer transfer;
  if (!backend.prepare(std::move(placed), N, controls, transfer)) return false;
  // A repeated signal's residual is not carried over: its spectrum is r
  // times as long as the signal, and holding it from one IMF to the next
  // would raise the peak memory more than the transform it saves is worth.
  FilterControls step = controls;
  step.carry_residual = r == 1;
  if (!apply_transfer(transfer, signals, backend, step, record, y)) return false;
  if (r > 1)
    for (int c = 0; c < channels; ++c) y[c] = central_repetition(std::move(y[c]), n, r);
  return true;
}

}  // namespace ondo
