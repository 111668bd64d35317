// One IMF by filtering in the frequency domain.  The mask is placed
// circularly around index 0, its spectrum S is lowered by its first minimum,
// and the signal's spectrum is multiplied by (1 - S)^F, F being the first
// power at which one more factor changes the result by at most 0.1 % in
// squared norm.  A signal shorter than the mask is repeated an odd number
// of times first, and the central repetition is cut out of the result.
#include "fif/filter_step.h"

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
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

namespace {

constexpr double kConvergenceRatio = 0.001;
constexpr int kMaxIterations = 200;

// r copies of the signal, end to end.
HeapArray<double> periodic_extension(const double *signal, int n,
                                     int r) noexcept {
  const std::size_t len = static_cast<std::size_t>(n);
  HeapArray<double> out = heap_alloc<double>(len * static_cast<std::size_t>(r));
  if (!out) return out;
  for (std::size_t k = 0; k < static_cast<std::size_t>(r); ++k)
    std::memcpy(out.get() + k * len, signal, len * sizeof(double));
  return out;
}

// N zeros receiving the mask's centre at index 0, its right half after it
// and its left half wrapped round to the end, so that P[j] = P[N - j].
HeapArray<double> placed_mask(const double *mask, int mask_len,
                              int N) noexcept {
  HeapArray<double> placed = heap_zeroed<double>(static_cast<std::size_t>(N));
  if (!placed) return placed;
  const int h = mask_len / 2;
  for (int j = 0; j <= h; ++j) placed[j] = mask[h + j];
  for (int j = 0; j < h; ++j) placed[N - h + j] = mask[j];
  return placed;
}

// The first index at which the spectrum stops descending, read from 0.  A
// difference that is zero, positive or NaN stops the scan; the last index
// is never compared (so a spectrum of one or two values stops at 0).
int spectral_floor_index(const double *S, int N) noexcept {
  int i = 0;
  while (i < N - 2) {
    const double step = S[i + 1] - S[i];
    if (!(step < 0.0)) break;
    ++i;
  }
  return i;
}

// Subtracts the floor from the whole spectrum; what would fall below zero
// becomes zero, a NaN stays NaN.
void lower_spectrum(double *S, int N, double floor_value) noexcept {
  for (int j = 0; j < N; ++j) {
    const double lowered = S[j] - floor_value;
    S[j] = lowered < 0.0 ? 0.0 : lowered;
  }
}

inline double transfer_power(double s, int power) noexcept {
  return std::pow(1.0 - s, static_cast<double>(power));
}

// out = X * (1 - S)^power, frequency by frequency.  Each frequency is
// independent, so they may be spread over threads.
void filtered_spectrum(const double *X, const double *S, int N, int power,
                       double *out) noexcept {
#ifdef _OPENMP
#pragma omp parallel for schedule(static) num_threads(threads_for(static_cast<std::size_t>(N)))
#endif
  for (int f = 0; f < N; ++f) {
    const std::size_t i = static_cast<std::size_t>(f);
    const double w = transfer_power(S[i], power);
    out[2 * i] = X[2 * i] * w;
    out[2 * i + 1] = X[2 * i + 1] * w;
  }
}

// |A - B|^2 / |B|^2, both sums taken from 0.0 in index order.
double squared_change_ratio(const double *A, const double *B, int N) noexcept {
  double diff = 0.0;
  double base = 0.0;
  for (std::size_t i = 0; i < static_cast<std::size_t>(N); ++i) {
    const double d_re = A[2 * i] - B[2 * i];
    const double d_im = A[2 * i + 1] - B[2 * i + 1];
    const double d_norm = d_re * d_re + d_im * d_im;
    diff += d_norm;
    const double b_norm = B[2 * i] * B[2 * i] + B[2 * i + 1] * B[2 * i + 1];
    base += b_norm;
  }
  return diff / base;
}

// Raises the transfer function until one more factor changes the filtered
// spectrum by at most 0.1 % in squared norm, the ratio is NaN (a zero
// signal gives 0/0) or F reaches 200.  Leaves X * (1 - S)^F in A and
// returns F.
int filter_power(const double *X, const double *S, int N, HeapArray<double> &A,
                 HeapArray<double> &B) noexcept {
  filtered_spectrum(X, S, N, 0, B.get());
  for (int F = 1;; ++F) {
    filtered_spectrum(X, S, N, F, A.get());
    const double ratio = squared_change_ratio(A.get(), B.get(), N);
    if (!(ratio > kConvergenceRatio && F < kMaxIterations)) return F;
    // This step's X * (1 - S)^F is the next step's X * (1 - S)^(F - 1):
    // the same pow call would give the same bits, so it is reused.
    A.swap(B);
  }
}

// Moves the central one of r repetitions to the front and shrinks the array
// to it; if the heap refuses, the larger array stays and its first n values
// are the result.
HeapArray<double> central_repetition(HeapArray<double> y, int n,
                                     int r) noexcept {
  const std::size_t len = static_cast<std::size_t>(n);
  const std::size_t centre = static_cast<std::size_t>((r - 1) / 2);
  std::memcpy(y.get(), y.get() + centre * len, len * sizeof(double));
  void *shrunk = std::realloc(y.get(), len * sizeof(double));
  if (shrunk) {
    y.release();
    y.reset(static_cast<double *>(shrunk));
  }
  return y;
}

}  // namespace

HeapArray<double> filter_imf(HeapArray<double> signal, int n,
                             const double *mask, int mask_len,
                             ImfNode &record,
                             HeapArray<double> &spectrum) noexcept {
  spectrum.reset();
  const int r = repetition_count(n, mask_len);
  if (r == 0) return nullptr;
  const int N = n * r;
  if (r > 1) {
    signal = periodic_extension(signal.get(), n, r);
    if (!signal) return nullptr;
  }

  HeapArray<double> S;
  {
    HeapArray<double> placed = placed_mask(mask, mask_len, N);
    if (!placed) return nullptr;
    S.reset(realFFT(placed.get(), N));
  }
  if (!S) return nullptr;

  const std::size_t complex_len = 2 * static_cast<std::size_t>(N);
  HeapArray<double> A = heap_alloc<double>(complex_len);
  if (!A) return nullptr;
  HeapArray<double> B = heap_alloc<double>(complex_len);
  if (!B) return nullptr;
  HeapArray<double> X(fft_dir(signal.get(), N));
  if (!X) return nullptr;

  record.min_index = spectral_floor_index(S.get(), N);
  record.min_value = S[record.min_index];
  lower_spectrum(S.get(), N, record.min_value);

  const int F = filter_power(X.get(), S.get(), N, A, B);
  signal.reset();
  HeapArray<double> y(fft_inv(A.get(), N));
  X.reset();
  A.reset();
  B.reset();
  if (!y) return nullptr;
  if (r > 1) y = central_repetition(std::move(y), n, r);

  record.iterations = F;
  spectrum = std::move(S);
  return y;
}

}  // namespace ondo
