// The decomposition driver: normalises each signal of a set, then extracts
// one IMF after another from all of them with masks that lengthen as the
// residuals' extrema thin out, and hands back the chain of records.  A
// single signal is a set of one.
#include <algorithm>
#include <cmath>

#include "extrema/maxmins.h"
#include "extrema/turns.h"
#include "fif/driver.h"
#include "fif/driver_steps.h"
#include "fif/exact_backend.h"
#include "fif/filter_step.h"
#include "fif/spectral_gap.h"
#include "mask/mask.h"
#include "util/block_cache.h"
#include "util/heap.h"
#include "util/lanes.h"
#include "util/pages.h"
#include "util/parallel.h"
#include "util/per_channel.h"

namespace ondo {

double rule_half_length(int d, int e, double factor) noexcept {
  const unsigned int q = (2u * static_cast<unsigned int>(d)) /
                         (static_cast<unsigned int>(e) + 1u);
  return std::round(factor * static_cast<double>(q));
}

double grown_half_length(double previous, double growth) noexcept {
  return std::ceil(growth * previous);
}

double lengthened_half_length(double ruled, int k, double previous,
                              const Options &options) noexcept {
  if (k > 0 && !(ruled > previous))
    return grown_half_length(previous, options.growth_factor);
  return ruled;
}

double mask_half_length(int d, int e, int k, double previous,
                        const Options &options) noexcept {
  return lengthened_half_length(rule_half_length(d, e, options.mask_factor), k,
                                previous, options);
}

namespace {

// The channel of the given rank (from 0) among those still oscillating
// (`open`), ordered by `length` (a channel's rule half-length) and then by
// position, or channel 0 when none is open: each channel's rank is
// counted, the channels being few.
template <class Open, class Length>
int picked_channel(int channels, const Open &open, const Length &length,
                   JointRule rule) noexcept {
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
    if (before == rank) return c;
  }
  return 0;
}

}  // namespace

double joint_half_length(const int *d, const int *e, int channels, int k,
                         double previous, const Options &options,
                         JointRule rule) noexcept {
  auto open = [e, &options](int c) { return e[c] > options.stop_extrema; };
  auto length = [d, e, &options](int c) {
    return rule_half_length(d[c], e[c], options.mask_factor);
  };
  const int c = picked_channel(channels, open, length, rule);
  return mask_half_length(d[c], e[c], k, previous, options);
}

double *imf_mask(double L, int &mask_len) noexcept {
  mask_len = 0;
  return get_mask(prefilter_table, kPrefilterLength, L, &mask_len, kSignificance);
}

namespace {

inline bool significant(double v) noexcept { return std::fabs(v) > kSignificance; }

// The significant samples among x[a .. b-1].
std::size_t significant_in(const double *x, std::size_t a, std::size_t b) noexcept {
  std::size_t found = 0;
  for (std::size_t i = a; i < b; ++i) found += significant(x[i]);
  return found;
}

void count_significant(const double *x, int n, SignificantCount &count) noexcept {
  count.total = piece_starts(static_cast<std::size_t>(n), [x](std::size_t a, std::size_t b) {
    return significant_in(x, a, b);
  }, count.starts);
}

}  // namespace

// Each piece copies its significant samples to where those of the pieces
// before it end; when all are significant, the copy is a plain one.
int gather_significant(const double *x, int n, double *compacted,
                       const SignificantCount *count) noexcept {
  if (n <= 0) return 0;
  SignificantCount own;
  if (!count) {
    count_significant(x, n, own);
    count = &own;
  }
  const std::size_t length = static_cast<std::size_t>(n);
  if (count->total == length) {
    copy_spread(x, length, compacted);
    return n;
  }
  for_each_piece(length, [x, compacted, count](std::size_t p, std::size_t a, std::size_t b) {
    std::size_t d = count->starts[p];
    for (std::size_t i = a; i < b; ++i)
      if (significant(x[i])) compacted[d++] = x[i];
  });
  return static_cast<int>(count->total);
}

void wrap_start(double *compacted, int d) noexcept {
  for (int j = 0; j < kWrappedSamples; ++j) compacted[d + j] = compacted[j];
}

namespace {

// c[from] + ... + c[to], from 0.0 in increasing index order.
double sum_upwards(const double *c, int from, int to) noexcept {
  double sum = 0.0;
  for (int i = from; i <= to; ++i) sum += c[i];
  return sum;
}

// c[from] + ... + c[to] with from >= to, from 0.0 in decreasing index order.
double sum_downwards(const double *c, int from, int to) noexcept {
  double sum = 0.0;
  for (int i = from; i >= to; --i) sum += c[i];
  return sum;
}

// s[i] = (c[i-5] + ... + c[i+4]) / 10, from 0.0 in increasing index order,
// for i = from .. to; four outputs at a time, each summed as alone.
void moving_means_of_ten(const double *c, int from, int to,
                         double *s) noexcept {
  int i = from;
  for (; i + 3 <= to; i += 4) {
    Quad sum = Quad::all(0.0);
    for (int j = i - 5; j <= i + 4; ++j) sum += Quad::load(c + j);
    (sum / 10.0).store(s + i);
  }
  for (; i <= to; ++i) s[i] = sum_upwards(c, i - 5, i + 4) / 10.0;
}

}  // namespace

namespace {

// s[0 .. 4] of smooth_residual(): the windows cut short by the start,
// which read c[0 .. 7].
void smooth_start(const double *c, double *s) noexcept {
  s[0] = sum_upwards(c, 0, 0);
  s[1] = sum_upwards(c, 0, 1) * 0.5;
  s[2] = sum_upwards(c, 0, 3) * 0.25;
  s[3] = sum_upwards(c, 0, 5) / 6.0;
  s[4] = sum_upwards(c, 0, 7) * 0.125;
}

// s[from .. to] of smooth_residual(), whole windows, independent of one
// another: spread over the policy's threads.
void smooth_middle(const double *c, int from, int to, double *s) noexcept {
  if (to < from) return;
  for_each_stretch(static_cast<std::size_t>(to - from + 1), [c, s, from](std::size_t a, std::size_t b) {
    moving_means_of_ten(c, from + static_cast<int>(a), from + static_cast<int>(b) - 1, s);
  });
}

// s[d + 5 .. d + 9] of smooth_residual(): the windows cut short by the
// end, which read c[d + 2 .. d + 9].
void smooth_end(const double *c, int d, double *s) noexcept {
  const int last = d + 9;
  s[d + 5] = sum_downwards(c, last, d + 2) * 0.125;
  s[d + 6] = sum_downwards(c, last, d + 4) / 6.0;
  s[d + 7] = sum_downwards(c, last, d + 6) * 0.25;
  s[d + 8] = sum_downwards(c, last, d + 8) * 0.5;
  s[d + 9] = sum_downwards(c, last, last);
}

// The samples before the end whose windows reach into the wrapped ones.
constexpr int kBeforeWrap = 9;

}  // namespace

void smooth_residual(const double *c, int d, double *s) noexcept {
  smooth_start(c, s);
  smooth_middle(c, 5, d + 4, s);
  smooth_end(c, d, s);
}

// The windows inside x read it in place; those that reach past its end read
// a short copy of its last samples followed by its first (c[d - 9 ..
// d + 9]), with their indices shifted by d - 9.
void smooth_wrapped(const double *x, int d, double *s) noexcept {
  smooth_start(x, s);
  smooth_middle(x, 5, d - 5, s);
  double tail[kBeforeWrap + kWrappedSamples];
  std::copy(x + d - kBeforeWrap, x + d, tail);
  std::copy(x, x + kWrappedSamples, tail + kBeforeWrap);
  const int shift = d - kBeforeWrap;
  smooth_middle(tail, 5, kBeforeWrap + 4, s + shift);
  smooth_end(tail, kBeforeWrap, s + shift);
}

void clear_extrema(MaxMinList &extrema) noexcept {
  std::free(extrema.positions);
  extrema = MaxMinList{nullptr, 0};
}

namespace {

// The extrema of the smoothed or compacted samples `counted`, the list left
// in `extrema` when given.
int extrema_of(const double *counted, int length, MaxMinList *extrema) noexcept {
  const unsigned int count_length = static_cast<unsigned int>(length);
  if (!extrema) return find_extrema_count(counted, count_length, kSignificance);
  *extrema = find_extrema(counted, count_length, kSignificance);
  return extrema->count;
}

// count_extrema() smoothing x in place of a compacted copy, which would be
// x itself when every sample is significant.
int count_smoothed_whole(const double *x, int n, int &d,
                         MaxMinList *extrema) noexcept {
  const int length = n + kWrappedSamples;
  HeapArray<double> smoothed = heap_alloc<double>(length);
  d = 0;
  if (!smoothed) return 0;
  d = n;
  if (extrema) clear_extrema(*extrema);
  smooth_wrapped(x, n, smoothed.get());
  return extrema_of(smoothed.get(), length, extrema);
}

}  // namespace

int count_extrema(const double *x, int n, std::size_t room, bool smooth,
                  int &d, MaxMinList *extrema,
                  const SignificantCount *count) noexcept {
  if (smooth && n >= kBeforeWrap + kWrappedSamples && count &&
      count->total == static_cast<std::size_t>(n))
    return count_smoothed_whole(x, n, d, extrema);
  HeapArray<double> compacted = heap_alloc<double>(room);
  d = 0;
  if (!compacted) return 0;
  d = gather_significant(x, n, compacted.get(), count);
  // Zeros after the gathered samples, which a copy shorter than
  // kWrappedSamples wraps onto; only these need clearing.
  std::fill(compacted.get() + d, compacted.get() + room, 0.0);
  if (d == 0) return 0;
  wrap_start(compacted.get(), d);
  if (extrema) clear_extrema(*extrema);
  const int length = d + kWrappedSamples;
  HeapArray<double> smoothed;
  if (smooth) {
    smoothed = heap_alloc<double>(length);
    if (!smoothed) return 0;
    smooth_residual(compacted.get(), d, smoothed.get());
  }
  return extrema_of(smooth ? smoothed.get() : compacted.get(), length, extrema);
}

int count_residual_extrema(const double *x, int n, double L, int &d,
                           MaxMinList *extrema,
                           const SignificantCount *count) noexcept {
  return count_extrema(x, n, static_cast<std::size_t>(n) + kWrappedSamples,
                       L >= kSmoothingHalfLength, d, extrema, count);
}

// Sum of |x[i]| in index order.
double l1_norm(const double *x, int n) noexcept {
  double sum = 0.0;
  for (int i = 0; i < n; ++i) sum += std::fabs(x[i]);
  return sum;
}

void take_imf(double *x, const double *y, int n, Kept kept, double norm,
              double *record, SignificantCount &count) noexcept {
  const std::size_t first = static_cast<std::size_t>(kept.first);
  const std::size_t end = first + static_cast<std::size_t>(kept.length);
  count.total = piece_starts(static_cast<std::size_t>(n), [=](std::size_t a, std::size_t b) {
    for (std::size_t i = std::max(a, first); i < std::min(b, end); ++i)
      record[i - first] = y[i] * norm;
    for (std::size_t i = a; i < b; ++i) x[i] = x[i] - y[i];
    return significant_in(x, a, b);
  }, count.starts);
}

namespace {

// Mean square of y outside the kept stretch, leaving out `guard` samples
// next to each end, over its mean square inside: about 3/8 for an
// oscillation the extension carries on (under its fading), near 0 for one
// it does not, whose filtering smears it only a little past the record's
// ends.
double carried_share(const double *y, int n, Kept kept, int guard) noexcept {
  const int end = kept.first + kept.length;
  double inside = 0.0;
  for (int i = kept.first; i < end; ++i) inside += y[i] * y[i];
  double outside = 0.0;
  int counted = 0;
  for (int i = 0; i < kept.first - guard; ++i, ++counted) outside += y[i] * y[i];
  for (int i = end + guard; i < n; ++i, ++counted) outside += y[i] * y[i];
  if (!(inside > 0.0) || counted == 0) return 0.0;
  return (outside / counted) / (inside / kept.length);
}

// With octave trials, each mask is first tried at this many times the
// previous one's half-length.
constexpr double kOctave = 2.0;
// A tried IMF whose carried_share() reaches this is an oscillation the
// extension carries on, and the rule's mask is taken instead; below it the
// IMF is noise, which the extension does not carry, and keeps the octave.
constexpr double kCarriedShare = 0.05;
// The samples next to each end of the record that carried_share() leaves
// out, as a part of the mask half-length: the filter smears the record
// about that far into the extension whatever the IMF is, and counted, that
// smear would pass the share of a slow IMF of noise.  Masks whose guard
// would leave less than half of an extension are not judged.
constexpr double kSmearedPart = 0.75;

}  // namespace

HeapArray<double> copy_of(const double *x, std::size_t length) noexcept {
  HeapArray<double> copy = heap_alloc<double>(length);
  if (copy) copy_spread(x, length, copy.get());
  return copy;
}

double trial_half_length(double ruled, double previous, int k,
                         const Options &options) noexcept {
  const double octave = std::ceil(kOctave * previous);
  return options.octave_trials && k > 0 ? octave : ruled;
}

bool carried_on(const double *y, int n, Kept kept, double L) noexcept {
  const double guard = std::floor(kSmearedPart * L);
  const int shorter_extension = std::min(kept.first, n - kept.first - kept.length);
  return 2 * guard < shorter_extension &&
         carried_share(y, n, kept, static_cast<int>(guard)) >= kCarriedShare;
}

bool append_record(ImfNode &record) noexcept {
  HeapArray<ImfNode> next = heap_zeroed<ImfNode>(1);
  if (!next) {
    std::free(record.values);
    record.values = nullptr;
    return false;
  }
  record.next = next.release();
  return true;
}

Kept kept_samples(const Options &options, int n) noexcept {
  const bool inside = options.kept_length > 0 && options.kept_first >= 0 &&
                      options.kept_length <= n - options.kept_first;
  return inside ? Kept{options.kept_first, options.kept_length} : Kept{0, n};
}

bool settled(const double *x, Kept kept, const Options &options) noexcept {
  return options.settled_turns >= 0 &&
         turns_at_most(x + kept.first, kept.length, options.settled_turns);
}

namespace {

// Each channel's own cache of long blocks while it is decomposed with
// others: its steps run on any of the threads, one at a time, and their
// scratch blocks (the compacted and smoothed copies of its residual) are
// recycled from one IMF to the next instead of mapped afresh each time.
struct ChannelCache {
  BlockCache blocks{BlockCache::Idle{}};
};

// Calls body(c) for every channel, the channels spread over the policy's
// threads, each under its cache; one channel runs on the calling thread,
// under its cache, with the threads inside its steps, as a single
// decomposition does.
template <class Body>
void for_each_channel(int channels, PerChannel<ChannelCache> &caches,
                      const Body &body) noexcept {
  if (channels == 1) {
    body(0);
    return;
  }
  for_each_task(channels, std::min(channels, max_threads()), [&caches, &body](int c) {
    const BlockCacheScope scope(caches[c].blocks);
    body(c);
  });
}

// What the driver holds per channel besides the samples.
struct ChannelState {
  PerChannel<double> norm;
  PerChannel<int> d, e;
  PerChannel<SignificantCount> count;
  // The half-length a counter's rule gives each channel (ExtremumReading).
  PerChannel<double> ruled;

  bool reset(int channels) noexcept {
    return norm.reset(channels) && d.reset(channels) && e.reset(channels) &&
           count.reset(channels) && ruled.reset(channels);
  }

  int most_extrema(int channels) const noexcept {
    return *std::max_element(e.data(), e.data() + channels);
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

// One IMF of every channel under the mask of half-length L, which replaces
// `mask`, as filter_imf() takes it; L goes to the record.
bool channels_under_mask(double L, const double *x, int n, ChannelBlocks &signals,
                         SpectralBackend &backend, const FilterControls &controls,
                         ImfNode &record, HeapArray<double> &mask,
                         ChannelBlocks &y) noexcept {
  record.mask_length = L;
  if (backend.builds_masks())
    return filter_imf_built(L, signals, backend, controls, record, y);
  mask.reset();
  int mask_len = 0;
  mask.reset(imf_mask(L, mask_len));
  if (!mask) return false;
  return filter_imf(x, n, signals, mask.get(), mask_len, backend, controls,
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

// The extremum list of channel c, where the policy keeps one.
MaxMinList *listed(const ExtremumPolicy &policy, int c) noexcept {
  return c == 0 ? policy.list : nullptr;
}

// One decomposition of a set: its channels, normalised in place, what is
// held per channel, and the steps that take IMF after IMF from them.
struct Extraction {
  double *const x;
  const int n;
  const int channels;
  const std::size_t length;  // n, as an offset between channels
  const Options &options;
  SpectralBackend &backend;
  Observer *const observer;
  const ExtremumPolicy &policy;
  const FilterControls controls;
  const Kept kept;
  ChannelState state;
  HeapArray<double> mask;  // the mask of the IMF filtered last
  PerChannel<ChannelCache> caches;  // of a set of several channels

  Extraction(const SignalSet &set, const Options &options,
             SpectralBackend &backend, Observer *observer,
             const ExtremumPolicy &policy) noexcept
      : x(set.x), n(set.n), channels(set.channels),
        length(static_cast<std::size_t>(set.n)), options(options),
        backend(backend), observer(observer), policy(policy),
        controls{options.tolerance, options.max_iterations, observer},
        kept(kept_samples(options, set.n)) {}

  // The chain of records from `head`; returns the number of IMF records
  // at its head.
  int run(ImfNode &head) noexcept {
    if (!start()) return 0;
    ImfNode *record = &head;
    double previous_L = 0.0;
    for (int k = 0;; ++k) {
      if (finished(k)) {
        record->values = rescaled_residuals(x, n, channels, kept, state.norm.data());
        return k;
      }
      if (!controls.keep_going()) return k;
      ChannelBlocks signals;
      ChannelBlocks y;
      double L = 0.0;
      if (!filter_next_imf(k, previous_L, signals, *record, y, L)) return k;
      previous_L = L;
      if (!record_imf(y, *record)) return k;
      if (!append_record(*record)) return k;
      count_residual_extrema_after(L);
      if (observer)
        observer->imf_done(ImfDone{k + 1, L, state.most_extrema(channels),
                                   counted_length()});
      if (state.any_run_out(channels)) return k + 1;
      record = record->next;
    }
  }

  // The channels normalised and their extrema counted; false when there is
  // nothing to decompose.
  bool start() noexcept {
    if (!state.reset(channels) || !normalise()) return false;
    if (channels > 1 && !caches.reset(channels)) return false;
    for_each_channel(channels, caches, [&](int c) {
      state.d[c] = 0;
      if (state.norm[c] == 0.0)
        state.e[c] = 0;
      else if (policy.counter)
        read_extrema(c, 0.0);
      else
        state.e[c] = count_extrema(x + c * length, n, length + kWrappedSamples + 1,
                                   false, state.d[c], listed(policy, c));
    });
    if (state.any_run_out(channels)) return false;
    rule_over_all(state, n, channels, options);
    return true;
  }

  // Every channel divided by its norm, which state.norm keeps; false when
  // all of them are zero.
  bool normalise() noexcept {
    bool any = false;
    for (int c = 0; c < channels; ++c) {
      double *xc = x + c * length;
      const double norm = l1_norm(xc, n);
      state.norm[c] = norm;
      if (norm == 0.0) continue;
      any = true;
      for (int i = 0; i < n; ++i) xc[i] = xc[i] / norm;
    }
    return any;
  }

  // Whether the residuals are all that is left to record before IMF k.
  bool finished(int k) const noexcept {
    return !(k < options.max_imfs && state.most_extrema(channels) > options.stop_extrema) ||
           all_settled(x, n, channels, kept, options);
  }

  // IMF k of every channel into y, filtered from `signals` under the
  // half-length L it returns: the one the spectrum places, or else the
  // trial's, or the rule's when the extension carries the trial's IMF on.
  // False on failure.
  bool filter_next_imf(int k, double previous_L, ChannelBlocks &signals,
                       ImfNode &record, ChannelBlocks &y, double &L) noexcept {
    if (!channel_signals(x, n, channels, !backend.holds_residual(), signals))
      return false;
    const double ruled = ruled_half_length(k, previous_L);
    FilterControls step = controls;
    step.continues_last = k > 0;
    const Placement placed = spectrum_placed(ruled, previous_L);
    if (placed.half_length > 0.0) {
      // A band apart is no noise to try an octave on.
      L = placed.half_length;
      if (placed.narrow) step.tolerance *= kPlacedTolerance;
      return channels_under_mask(L, x, n, signals, backend, step, record, mask, y);
    }
    L = trial_half_length(ruled, previous_L, k, options);
    if (!channels_under_mask(L, x, n, signals, backend, step, record, mask, y))
      return false;
    if (L != ruled && any_carried_on(y, n, channels, kept, L)) {
      L = ruled;
      return filter_again(L, signals, record, y);
    }
    return true;
  }

  // The mask the spectrum of the residual's kept stretch places where the
  // options ask for it and there is one signal (band_placement()), else none.
  // An extension is left out: its fading spreads every band of the record.
  Placement spectrum_placed(double ruled, double previous_L) noexcept {
    if (!options.spectral_gaps || channels != 1) return Placement{};
    const std::size_t m = static_cast<std::size_t>(kept.length);
    HeapArray<double> windowed = heap_alloc<double>(m);
    HeapArray<double> power = heap_alloc<double>(m / 2 + 1);
    if (!windowed || !power) return Placement{};
    hann_windowed(x + kept.first, kept.length, windowed.get());
    if (!backend.power_spectrum(windowed.get(), kept.length, power.get()))
      return Placement{};
    return band_placement(power.get(), kept.length, ruled, previous_L);
  }

  // The IMF filtered again under the half-length L from x itself: the
  // backend's carried residuals are the trial's.
  bool filter_again(double L, ChannelBlocks &signals, ImfNode &record,
                    ChannelBlocks &y) noexcept {
    if (!channel_signals(x, n, channels, true, signals)) return false;
    FilterControls step = controls;
    step.continues_last = false;
    return channels_under_mask(L, x, n, signals, backend, step, record, mask, y);
  }

  // The record's values, the IMFs y over the kept stretch rescaled by each
  // channel's norm, and the residuals less y; y is released after, on the
  // calling thread, whose cache the next IMF's spectra are taken from.
  // False on failure.
  bool record_imf(ChannelBlocks &y, ImfNode &record) noexcept {
    const std::size_t kept_length = static_cast<std::size_t>(kept.length);
    record.values = heap_alloc_exact<double>(kept_length * channels).release();
    if (!record.values) return false;
    map_for_writing(record.values, kept_length * channels);
    for_each_channel(channels, caches, [&](int c) {
      take_imf(x + c * length, y[c].get(), n, kept, state.norm[c],
               record.values + c * kept_length, state.count[c]);
    });
    for (int c = 0; c < channels; ++c) y[c].reset();
    return true;
  }

  // The residuals' extrema counted again after an IMF of half-length L.
  void count_residual_extrema_after(double L) noexcept {
    for_each_channel(channels, caches, [&](int c) {
      if (state.norm[c] == 0.0) return;
      if (policy.counter)
        read_extrema(c, L);
      else
        state.e[c] = count_residual_extrema(x + c * length, n, L, state.d[c],
                                            listed(policy, c), &state.count[c]);
    });
    rule_over_all(state, n, channels, options);
  }

  // Channel c's extrema and rule half-length as the policy's counter reads
  // them, left by a mask of half-length L.
  void read_extrema(int c, double L) noexcept {
    const ExtremumReading reading = policy.counter->read(x + c * length, n, L, options);
    state.e[c] = reading.extrema;
    state.ruled[c] = reading.half_length;
  }

  // The half-length of IMF k's mask before any trial: the rule's for the
  // channel the policy picks, lengthened.
  double ruled_half_length(int k, double previous_L) const noexcept {
    if (!policy.counter)
      return joint_half_length(state.d.data(), state.e.data(), channels, k,
                               previous_L, options, policy.rule);
    const double *ruled = state.ruled.data();
    const int *e = state.e.data();
    auto open = [e, this](int c) { return e[c] > options.stop_extrema; };
    auto length = [ruled](int c) { return ruled[c]; };
    const int c = picked_channel(channels, open, length, policy.rule);
    return lengthened_half_length(ruled[c], k, previous_L, options);
  }

  int counted_length() const noexcept {
    return policy.counter ? policy.counter->counted_length(n) : n;
  }
};

// The decomposition after the head has been zeroed and the policy's list
// (if any) emptied; returns the number of IMF records at the head of the
// chain.
int extract_imfs_into(const SignalSet &set, const Options &options,
                      SpectralBackend &backend, Observer *observer,
                      const ExtremumPolicy &policy, ImfNode &head) noexcept {
  if (set.n <= 0 || !set.x || set.channels < 1) return 0;
  Extraction extraction(set, options, backend, observer, policy);
  return extraction.run(head);
}

}  // namespace

Decomposition extract_imfs(const SignalSet &set, const Options &options,
                           SpectralBackend &backend, Observer *observer,
                           const ExtremumPolicy &policy) noexcept {
  Decomposition result{};
  if (policy.list) clear_extrema(*policy.list);
  result.count =
      extract_imfs_into(set, options, backend, observer, policy, result.head);
  if (policy.list) clear_extrema(*policy.list);
  return result;
}

Decomposition extract_imfs(double *x, int n, const Options &options,
                           SpectralBackend &backend, Observer *observer,
                           MaxMinList &extrema) noexcept {
  return extract_imfs(SignalSet{x, n, 1}, options, backend, observer,
                      ExtremumPolicy{JointRule::kShortest, &extrema});
}

Decomposition extract_imfs(double *x, int n, const Options &options,
                           SpectralBackend &backend,
                           Observer *observer) noexcept {
  return extract_imfs(SignalSet{x, n, 1}, options, backend, observer,
                      ExtremumPolicy{});
}

// A null x or nimf is refused like an empty signal: nothing is touched and
// the head comes back all zero.
ImfNode extract_imfs_specified(double *x, int n, int *nimf,
                               MaxMinList &extrema) noexcept {
  clear_extrema(extrema);
  if (!nimf) return ImfNode{};
  ExactBackend exact;
  const Decomposition result =
      extract_imfs(x, n, specified_options(*nimf), exact, nullptr, extrema);
  *nimf = result.count;
  return result.head;
}

}  // namespace ondo
