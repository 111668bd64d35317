#include "fif/exact_backend.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "dft/dft.h"
#include "util/parallel.h"

namespace ondo {
namespace {

inline double transfer_power(double s, int power) noexcept {
  return std::pow(1.0 - s, static_cast<double>(power));
}

}  // namespace

// Each frequency is independent, so they may be spread over threads.
void filtered_spectrum(const double *X, const double *S, int N, int power,
                       double *out) noexcept {
  // Four stretches per thread, so that a thread the system pauses holds up
  // a quarter of its share at most.
  const std::size_t n = static_cast<std::size_t>(N);
  const int threads = threads_for(n);
  const int stretches = threads > 1 ? 4 * threads : 1;
  const std::size_t stretch = (n + stretches - 1) / stretches;
  for_each_task(stretches, threads, [=](int t) {
    const std::size_t from = static_cast<std::size_t>(t) * stretch;
    const std::size_t to = std::min(n, from + stretch);
    for (std::size_t i = from; i < to; ++i) {
      const double w = transfer_power(S[i], power);
      out[2 * i] = X[2 * i] * w;
      out[2 * i + 1] = X[2 * i + 1] * w;
    }
  });
}

// Both sums taken from 0.0 in index order.
PowerStep spectrum_change(const double *A, const double *B, int N) noexcept {
  PowerStep step;
  for (std::size_t i = 0; i < static_cast<std::size_t>(N); ++i) {
    const double d_re = A[2 * i] - B[2 * i];
    const double d_im = A[2 * i + 1] - B[2 * i + 1];
    const double d_norm = d_re * d_re + d_im * d_im;
    step.diff += d_norm;
    const double b_norm = B[2 * i] * B[2 * i] + B[2 * i + 1] * B[2 * i + 1];
    step.base += b_norm;
  }
  return step;
}

void lower_by_floor(double *S, int N, ImfNode &record) noexcept {
  record.min_index = spectral_floor_index(S, N - 2);
  record.min_value = S[record.min_index];
  lower_spectrum(S, N, record.min_value);
}

namespace {

// Whether X * (1 - S)^F in A has converged against X * (1 - S)^(F-1) in B.
bool converged(const double *A, const double *B, int N, int F,
               const FilterControls &controls) noexcept {
  const PowerStep step = spectrum_change(A, B, N);
  return filter_converged(step.diff, step.base, F, controls);
}

// Raises the transfer function until the convergence test stops it, leaving
// X * (1 - S)^F in A; returns F, or 0 when the observer asks to stop.
int filter_power(const double *X, const double *S, int N,
                 const FilterControls &controls, HeapArray<double> &A,
                 HeapArray<double> &B) noexcept {
  filtered_spectrum(X, S, N, 0, B.get());
  for (int F = 1;; ++F) {
    filtered_spectrum(X, S, N, F, A.get());
    if (converged(A.get(), B.get(), N, F, controls)) return F;
    if (!controls.keep_going()) return 0;
    // This step's X * (1 - S)^F is the next step's X * (1 - S)^(F - 1):
    // the same pow call would give the same bits, so it is reused.
    A.swap(B);
  }
}

}  // namespace

HeapArray<double> ExactBackend::filter(HeapArray<double> signal,
                                       HeapArray<double> placed_mask, int N,
                                       const FilterControls &controls,
                                       ImfNode &record) noexcept {
  HeapArray<double> S(real_dft(placed_mask.get(), N, controls.observer));
  placed_mask.reset();
  if (!S) return nullptr;

  const std::size_t complex_len = 2 * static_cast<std::size_t>(N);
  HeapArray<double> A = heap_alloc<double>(complex_len);
  if (!A) return nullptr;
  HeapArray<double> B = heap_alloc<double>(complex_len);
  if (!B) return nullptr;
  HeapArray<double> X(forward_dft(signal.get(), N, controls.observer));
  if (!X) return nullptr;

  lower_by_floor(S.get(), N, record);

  const int F = filter_power(X.get(), S.get(), N, controls, A, B);
  if (F == 0) return nullptr;
  signal.reset();
  S.reset();
  X.reset();
  B.reset();
  HeapArray<double> y(inverse_dft(A.get(), N, controls.observer));
  if (!y) return nullptr;
  record.iterations = F;
  return y;
}

}  // namespace ondo
