// The exact engine's filter of several channels with one mask: the single
// channel's steps (fif/exact_backend.h), each channel's iterates kept side
// by side and the convergence test taken on their sums.
#include <cstddef>

#include "dft/dft.h"
#include "fif/backend.h"
#include "fif/exact_backend.h"
#include "joint/backend.h"

namespace ondo {
namespace {

// Raises the transfer function until the convergence test of all channels
// stops it, leaving X[c] * (1 - S)^F in A[c]; returns F, or 0 when the
// observer asks to stop.
int joint_filter_power(ChannelBlocks &X, const double *S, int N,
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
    for (int c = 0; c < channels; ++c) A[c].swap(B[c]);
  }
}

}  // namespace

bool ExactJointBackend::filter(ChannelBlocks &signals,
                               HeapArray<double> placed_mask, int N,
                               const FilterControls &controls, ImfNode &record,
                               ChannelBlocks &filtered) noexcept {
  const int channels = signals.count();
  HeapArray<double> S(real_dft(placed_mask.get(), N, controls.observer));
  placed_mask.reset();
  if (!S) return false;
  ChannelBlocks A, B, X;
  if (!A.reset(channels) || !B.reset(channels) || !X.reset(channels))
    return false;
  const std::size_t complex_len = 2 * static_cast<std::size_t>(N);
  for (int c = 0; c < channels; ++c) {
    A[c] = heap_alloc<double>(complex_len);
    B[c] = heap_alloc<double>(complex_len);
    if (!A[c] || !B[c]) return false;
    X[c].reset(forward_dft(signals[c].get(), N, controls.observer));
    if (!X[c]) return false;
    signals[c].reset();
  }
  lower_by_floor(S.get(), N, record);
  const int F = joint_filter_power(X, S.get(), N, controls, A, B);
  if (F == 0) return false;
  S.reset();
  if (!filtered.reset(channels)) return false;
  for (int c = 0; c < channels; ++c) {
    X[c].reset();
    B[c].reset();
    filtered[c].reset(inverse_dft(A[c].get(), N, controls.observer));
    if (!filtered[c]) return false;
    A[c].reset();
  }
  record.iterations = F;
  return true;
}

}  // namespace ondo
