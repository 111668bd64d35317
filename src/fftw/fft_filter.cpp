#include "fftw/fft_filter.h"

#include <cstddef>
#include <cstring>

#include "fftw/half_spectrum.h"
#include "fif/working_length.h"
#include "util/parallel.h"

namespace ondo {

namespace {

constexpr double kConvergenceRatio = 0.001;
constexpr int kMaxIterations = 200;

// r copies of the signal end to end in an array with room for the half
// spectrum of their N = n * r samples, to be transformed in place.
AlignedArray extended_signal(const double *signal, int n, int r) noexcept {
  const std::size_t len = static_cast<std::size_t>(n);
  const std::size_t N = len * static_cast<std::size_t>(r);
  AlignedArray out = AlignedArray::allocate(2 * half_spectrum_length(static_cast<int>(N)));
  if (!out) return out;
  for (std::size_t k = 0; k < static_cast<std::size_t>(r); ++k)
    std::memcpy(out.get() + k * len, signal, len * sizeof(double));
  return out;
}

// The transfer function 1 - S of the mask, S its spectrum lowered by its
// floor, on frequencies 0 .. N/2; writes the floor to the record.
AlignedArray transfer_function(const double *mask, int mask_len, int N,
                               ImfNode &record, FftPlans &plans) noexcept {
  const std::size_t H = half_spectrum_length(N);
  AlignedArray T = AlignedArray::allocate(2 * H);
  if (!T) return T;
  std::memset(T.get(), 0, 2 * H * sizeof(double));
  const int h = mask_len / 2;
  for (int j = 0; j <= h; ++j) T[j] = mask[h + j];
  for (int j = 0; j < h; ++j) T[N - h + j] = mask[j];
  if (!plans.real_forward(N, T.get(), T.get())) return AlignedArray();
  // The placed mask is symmetric: its spectrum is the real parts, which
  // move to the front (each index read before it is written over).
  for (std::size_t k = 0; k < H; ++k) T[k] = T[2 * k];

  const double *S = T.get();
  record.min_index = half_spectrum_floor_index(S, N);
  record.min_value = S[record.min_index];
  for (std::size_t k = 0; k < H; ++k) {
    const double lowered = T[k] - record.min_value;
    T[k] = 1.0 - (lowered < 0.0 ? 0.0 : lowered);
  }
  return T;
}

// Multiplies the spectrum X by T until one more factor changes it by at most
// 0.1 % in squared norm, the ratio is NaN or F reaches 200; returns F.
int filter_power(double *X, const double *T, int N) noexcept {
  for (int F = 1;; ++F) {
    const PowerStep step = advance_power(X, T, N);
    const double ratio = step.diff / step.base;
    if (!(ratio > kConvergenceRatio && F < kMaxIterations)) return F;
  }
}

}  // namespace

HeapArray<double> fft_filter_imf(HeapArray<double> signal, int n,
                                 const double *mask, int mask_len,
                                 ImfNode &record, FftPlans &plans) noexcept {
  const int r = repetition_count(n, mask_len);
  if (r == 0) return nullptr;
  const int N = n * r;
  AlignedArray X = extended_signal(signal.get(), n, r);
  signal.reset();
  if (!X) return nullptr;
  AlignedArray T = transfer_function(mask, mask_len, N, record, plans);
  if (!T) return nullptr;
  if (!plans.real_forward(N, X.get(), X.get())) return nullptr;

  const int F = filter_power(X.get(), T.get(), N);
  T.reset();
  if (!plans.real_inverse(N, X.get(), X.get())) return nullptr;
  HeapArray<double> y = heap_alloc<double>(static_cast<std::size_t>(n));
  if (!y) return nullptr;
  // Only the central repetition is the IMF.
  const double *centre = X.get() + static_cast<std::size_t>((r - 1) / 2) * n;
  const double length = static_cast<double>(N);
  for (int i = 0; i < n; ++i) y[i] = centre[i] / length;
  record.iterations = F;
  return y;
}

}  // namespace ondo
