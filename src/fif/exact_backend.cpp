#include "fif/exact_backend.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "dft/dft.h"
#include "util/parallel.h"

namespace ondo {
namespace {

inline double transfer_power(double s, int power) noexcept {
  return std::pow(1.0 - s, static_cast<double>(power));
}

// out = X * (1 - S)^power, frequency by frequency (N complex values).  Each
// frequency is independent, so they may be spread over threads.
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

// |A - B|^2 and |B|^2 over the N complex values of two iterates, both sums
// taken from 0.0 in index order.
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

// Raises the transfer function until the convergence test of all channels
// stops it, leaving X[c] * (1 - S)^F in A[c]; returns F, or 0 when the
// observer asks to stop.  The steps of all channels start from 0.0, which
// adds nothing to a lone channel's.
int filter_power(ChannelBlocks &X, const double *S, int N,
                 const FilterControls &controls, ChannelBlocks &A,
                 ChannelBlocks &B) noexcept {
  const int channels = X.count();
  for (int c = 0; c < channels; ++c)
    filtered_spectrum(X[c].get(), S, N, 0, B[c].get());
  for (int F = 1;; ++F) {
    PowerStep total;
    for (int c = 0; c < channels; ++c) {
      filtered_spectrum(X[c].get(), S, N, F, A[c].get());
      total.add(spectrum_change(A[c].get(), B[c].get(), N));
    }
    if (filter_converged(total.diff, total.base, F, controls)) return F;
    if (!controls.keep_going()) return 0;
    // This step's X * (1 - S)^F is the next step's X * (1 - S)^(F - 1):
    // the same pow call would give the same bits, so it is reused.
    for (int c = 0; c < channels; ++c) A[c].swap(B[c]);
  }
}

}  // namespace

bool ExactBackend::prepare(HeapArray<double> placed_mask, int N,
                           const FilterControls &controls,
                           Transfer &transfer) noexcept {
  HeapArray<double> S(real_dft(placed_mask.get(), N, controls.observer));
  placed_mask.reset();
  if (!S) return false;
  transfer.floor = spectral_floor(S.get(), N - 2);
  lower_spectrum(S.get(), static_cast<std::size_t>(N), transfer.floor.value);
  transfer.values = std::move(S);
  transfer.length = N;
  return true;
}

namespace {

// The spectra X[c] of the channels' signals (taken over and released) and
// room for their two iterates A[c] and B[c], N complex values each.
bool spectra_and_iterates(ChannelBlocks &signals, int N, Observer *observer,
                          ChannelBlocks &X, ChannelBlocks &A,
                          ChannelBlocks &B) noexcept {
  const int channels = signals.count();
  if (!A.reset(channels) || !B.reset(channels) || !X.reset(channels))
    return false;
  const std::size_t complex_len = 2 * static_cast<std::size_t>(N);
  for (int c = 0; c < channels; ++c) {
    A[c] = heap_alloc<double>(complex_len);
    B[c] = heap_alloc<double>(complex_len);
    if (!A[c] || !B[c]) return false;
    X[c].reset(forward_dft(signals[c].get(), N, observer));
    if (!X[c]) return false;
    signals[c].reset();
  }
  return true;
}

}  // namespace

FilterStep ExactBackend::apply(Transfer &transfer, ChannelBlocks &signals,
                               const FilterControls &controls,
                               ChannelBlocks &filtered) noexcept {
  FilterStep step;
  ChannelBlocks A, B, X;
  const int N = transfer.length;
  if (!spectra_and_iterates(signals, N, controls.observer, X, A, B)) return step;
  step.floored = true;
  step.floor = transfer.floor;
  const int F = filter_power(X, transfer.values.get(), N, controls, A, B);
  if (F == 0) return step;
  transfer.values.reset();
  const int channels = X.count();
  if (!filtered.reset(channels)) return step;
  for (int c = 0; c < channels; ++c) {
    X[c].reset();
    B[c].reset();
    filtered[c].reset(inverse_dft(A[c].get(), N, controls.observer));
    if (!filtered[c]) return step;
    A[c].reset();
  }
  step.iterations = F;
  return step;
}

bool ExactBackend::power_spectrum(const double *x, int n,
                                  double *power) noexcept {
  const HeapArray<double> X(forward_dft(x, n, nullptr));
  if (!X) return false;
  for (int k = 0; k <= n / 2; ++k)
    power[k] = X[2 * k] * X[2 * k] + X[2 * k + 1] * X[2 * k + 1];
  return true;
}

}  // namespace ondo
