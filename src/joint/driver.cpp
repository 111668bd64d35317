// The joint driver: the single-channel driver's steps (fif/driver_steps.h)
// taken channel by channel around one mask and one filter per IMF.
#include "joint/driver.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "fif/driver_steps.h"
#include "fif/filter_step.h"
#include "util/heap.h"
#include "util/pages.h"
#include "util/parallel.h"

namespace ondo {

// The channel of the given rank (from 0) among those still oscillating,
// ordered by their rule's half-length and then by position: each channel's
// rank is counted, the channels being few.
double joint_half_length(const int *d, const int *e, int channels, int k,
                         double previous, const Options &options,
                         JointRule rule) noexcept {
  auto open = [e, &options](int c) { return e[c] > options.stop_extrema; };
  auto length = [d, e, &options](int c) {
    return rule_half_length(d[c], e[c], options.mask_factor);
  };
  int count = 0;
  for (int c = 0; c < channels; ++c) count += open(c);
  const int rank = rule == JointRule::kShortest ? 0
                   : rule == JointRule::kMedian ? count / 2
                                                : count - 1;
  for (int c = 0; c < channels; ++c) {
    if (!open(c)) continue;
    const double L = length(c);
    int before = 0;
    for (int j = 0; j < channels; ++j)
      if (open(j) && (length(j) < L || (length(j) == L && j < c))) ++before;
    if (before == rank) return mask_half_length(d[c], e[c], k, previous, options);
  }
  return mask_half_length(d[0], e[0], k, previous, options);
}

namespace {

// Calls body(c) for every channel, the channels spread over the policy's
// threads; one channel runs on the calling thread with the threads inside
// its steps, as a single decomposition does.
template <class Body>
void for_each_channel(int channels, const Body &body) noexcept {
  if (channels == 1) {
    body(0);
    return;
  }
  for_each_task(channels, std::min(channels, max_threads()), body);
}

// What the driver holds per channel besides the samples.
struct ChannelState {
  HeapArray<double> norm;
  HeapArray<int> d, e;
  HeapArray<SignificantCount> count;

  bool allocate(int channels) noexcept {
    const std::size_t m = static_cast<std::size_t>(channels);
    norm = heap_alloc<double>(m);
    d = heap_alloc<int>(m);
    e = heap_alloc<int>(m);
    count = heap_alloc<SignificantCount>(m);
    return norm && d && e && count;
  }

  int most_extrema(int channels) const noexcept {
    return *std::max_element(e.get(), e.get() + channels);
  }

  // Whether a channel with samples has no extrema counted: none is
  // significant, or a scratch array was refused.  The decomposition ends
  // there, as a single channel's does.
  bool any_run_out(int channels) const noexcept {
    for (int c = 0; c < channels; ++c)
      if (norm[c] != 0.0 && e[c] == 0) return true;
    return false;
  }
};

// Whether every channel has settled on the kept stretch.
bool all_settled(const double *x, int n, int channels, Kept kept,
                 const Options &options) noexcept {
  for (int c = 0; c < channels; ++c)
    if (!settled(x + static_cast<std::size_t>(c) * n, kept, options)) return false;
  return true;
}

// The record's values: the kept samples of every channel's residual,
// rescaled by its norm; null on failure.
double *rescaled_residuals(const double *x, int n, int channels, Kept kept,
                           const double *norm) noexcept {
  const std::size_t length = static_cast<std::size_t>(kept.length);
  HeapArray<double> out = heap_alloc_exact<double>(length * channels);
  if (!out) return nullptr;
  for (int c = 0; c < channels; ++c) {
    const double *from = x + static_cast<std::size_t>(c) * n + kept.first;
    double *to = out.get() + c * length;
    const double scale = norm[c];
    for_each_stretch(length, [from, to, scale](std::size_t a, std::size_t b) {
      for (std::size_t i = a; i < b; ++i) to[i] = from[i] * scale;
    });
  }
  return out.release();
}

// One IMF of every channel with the mask (mask_len = 2h + 1 values): the
// channels repeated alike when the mask is longer than them, the spectral
// work done by `backend`, the central repetitions cut out.  `signals` are
// copies of the channels for the backend (empty where it holds their
// residuals).  False on failure.
bool filter_channels(const double *x, int n, ChannelBlocks &signals,
                     const double *mask, int mask_len, JointBackend &backend,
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
  FilterControls step = controls;
  step.carry_residual = r == 1;
  if (!backend.filter(signals, std::move(placed), N, step, record, y)) return false;
  if (r > 1)
    for (int c = 0; c < channels; ++c) y[c] = central_repetition(std::move(y[c]), n, r);
  return true;
}

// One IMF of every channel under the mask of half-length L, which replaces
// `mask`, as filter_channels() takes it; L goes to the record.
bool channels_under_mask(double L, const double *x, int n, ChannelBlocks &signals,
                         JointBackend &backend, const FilterControls &controls,
                         ImfNode &record, HeapArray<double> &mask,
                         ChannelBlocks &y) noexcept {
  record.mask_length = L;
  mask.reset();
  int mask_len = 0;
  mask.reset(imf_mask(L, mask_len));
  if (!mask) return false;
  return filter_channels(x, n, signals, mask.get(), mask_len, backend, controls,
                         record, y);
}

// Copies of the channels, or when `copy` is false empty blocks.  False on
// failure.
bool channel_signals(const double *x, int n, int channels, bool copy,
                     ChannelBlocks &signals) noexcept {
  if (!signals.reset(channels)) return false;
  if (!copy) return true;
  const std::size_t length = static_cast<std::size_t>(n);
  for (int c = 0; c < channels; ++c) {
    signals[c] = copy_of(x + c * length, length);
    if (!signals[c]) return false;
  }
  return true;
}

// Whether the IMF y of any channel found with the tried half-length L must
// be taken again with the rule's (see carried_on()).
bool any_carried_on(ChannelBlocks &y, int n, int channels, Kept kept,
                    double L) noexcept {
  for (int c = 0; c < channels; ++c)
    if (y[c] && carried_on(y[c].get(), n, kept, L)) return true;
  return false;
}

// The channels' extremum counts read against the whole length, as
// Options::rule_over_all asks, for the channels that still have extrema.
void rule_over_all(ChannelState &state, int n, int channels,
                   const Options &options) noexcept {
  if (!options.rule_over_all) return;
  for (int c = 0; c < channels; ++c)
    if (state.e[c] > 0) state.d[c] = n;
}

int decompose_joint_into(double *x, int n, int channels, const Options &options,
                         JointBackend &backend, Observer *observer,
                         JointRule rule, ImfNode &head) noexcept {
  if (n <= 0 || !x || channels < 1) return 0;
  ChannelState state;
  if (!state.allocate(channels)) return 0;
  const std::size_t length = static_cast<std::size_t>(n);
  bool any = false;
  for (int c = 0; c < channels; ++c) {
    double *xc = x + c * length;
    const double norm = l1_norm(xc, n);
    state.norm[c] = norm;
    if (norm == 0.0) continue;
    any = true;
    for (int i = 0; i < n; ++i) xc[i] = xc[i] / norm;
  }
  if (!any) return 0;
  for_each_channel(channels, [&](int c) {
    state.d[c] = 0;
    state.e[c] = state.norm[c] == 0.0
                     ? 0
                     : count_extrema(x + c * length, n, length + kWrappedSamples + 1,
                                     false, state.d[c], nullptr);
  });
  if (state.any_run_out(channels)) return 0;
  rule_over_all(state, n, channels, options);

  const FilterControls controls{options.tolerance, options.max_iterations,
                                observer};
  const Kept kept = kept_samples(options, n);
  const std::size_t kept_length = static_cast<std::size_t>(kept.length);
  HeapArray<double> mask;
  ImfNode *record = &head;
  double previous_L = 0.0;
  for (int k = 0;; ++k) {
    if (!(k < options.max_imfs && state.most_extrema(channels) > options.stop_extrema) ||
        all_settled(x, n, channels, kept, options)) {
      record->values = rescaled_residuals(x, n, channels, kept, state.norm.get());
      return k;
    }
    if (!controls.keep_going()) return k;
    ChannelBlocks signals;
    if (!channel_signals(x, n, channels, !backend.holds_residual(), signals))
      return k;

    const double ruled = joint_half_length(state.d.get(), state.e.get(), channels,
                                           k, previous_L, options, rule);
    double L = trial_half_length(ruled, previous_L, k, options);
    FilterControls step = controls;
    step.continues_last = k > 0;
    ChannelBlocks y;
    if (!channels_under_mask(L, x, n, signals, backend, step, *record, mask, y))
      return k;
    if (L != ruled && any_carried_on(y, n, channels, kept, L)) {
      // Filtered again from x itself: the backend's carried residuals are
      // the trial's.
      L = ruled;
      if (!channel_signals(x, n, channels, true, signals)) return k;
      step.continues_last = false;
      if (!channels_under_mask(L, x, n, signals, backend, step, *record, mask, y))
        return k;
    }
    previous_L = L;

    record->values = heap_alloc_exact<double>(kept_length * channels).release();
    if (!record->values) return k;
    map_for_writing(record->values, kept_length * channels);
    for_each_channel(channels, [&](int c) {
      take_imf(x + c * length, y[c].get(), n, kept, state.norm[c],
               record->values + c * kept_length, state.count[c]);
      y[c].reset();
    });

    if (!append_record(*record)) return k;

    for_each_channel(channels, [&](int c) {
      if (state.norm[c] == 0.0) return;
      state.e[c] = count_residual_extrema(x + c * length, n, L, state.d[c],
                                          nullptr, &state.count[c]);
    });
    rule_over_all(state, n, channels, options);
    if (observer)
      observer->imf_done(ImfDone{k + 1, L, state.most_extrema(channels), n});
    if (state.any_run_out(channels)) return k + 1;
    record = record->next;
  }
}

}  // namespace

Decomposition decompose_joint(double *x, int n, int channels,
                              const Options &options, JointBackend &backend,
                              Observer *observer, JointRule rule) noexcept {
  Decomposition result{};
  result.count = decompose_joint_into(x, n, channels, options, backend,
                                      observer, rule, result.head);
  return result;
}

}  // namespace ondo
