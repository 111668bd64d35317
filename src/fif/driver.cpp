// The decomposition driver: normalises the signal, then extracts one IMF
// after another with masks that lengthen as the residual's extrema thin out,
// and hands back the chain of records.
#include <algorithm>
#include <cmath>

#include "extrema/maxmins.h"
#include "extrema/turns.h"
#include "fif/driver.h"
#include "fif/driver_steps.h"
#include "fif/exact_backend.h"
#include "fif/filter_step.h"
#include "mask/mask.h"
#include "util/heap.h"
#include "util/lanes.h"
#include "util/pages.h"
#include "util/parallel.h"

namespace ondo {

double rule_half_length(int d, int e, double factor) noexcept {
  const unsigned int q = (2u * static_cast<unsigned int>(d)) /
                         (static_cast<unsigned int>(e) + 1u);
  return std::round(factor * static_cast<double>(q));
}

double grown_half_length(double previous, double growth) noexcept {
  return std::ceil(growth * previous);
}

double mask_half_length(int d, int e, int k, double previous,
                        const Options &options) noexcept {
  const double L = rule_half_length(d, e, options.mask_factor);
  if (k > 0 && !(L > previous))
    return grown_half_length(previous, options.growth_factor);
  return L;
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

void smooth_residual(const double *c, int d, double *s) noexcept {
  const int last = d + 9;
  s[0] = sum_upwards(c, 0, 0);
  s[1] = sum_upwards(c, 0, 1) * 0.5;
  s[2] = sum_upwards(c, 0, 3) * 0.25;
  s[3] = sum_upwards(c, 0, 5) / 6.0;
  s[4] = sum_upwards(c, 0, 7) * 0.125;
  // The middle windows, s[5] .. s[d + 4], are independent of one another.
  for_each_stretch(static_cast<std::size_t>(d), [c, s](std::size_t a, std::size_t b) {
    moving_means_of_ten(c, 5 + static_cast<int>(a), 4 + static_cast<int>(b), s);
  });
  s[d + 5] = sum_downwards(c, last, d + 2) * 0.125;
  s[d + 6] = sum_downwards(c, last, d + 4) / 6.0;
  s[d + 7] = sum_downwards(c, last, d + 6) * 0.25;
  s[d + 8] = sum_downwards(c, last, d + 8) * 0.5;
  s[d + 9] = sum_downwards(c, last, last);
}

void clear_extrema(MaxMinList &extrema) noexcept {
  std::free(extrema.positions);
  extrema = MaxMinList{nullptr, 0};
}

int count_extrema(const double *x, int n, std::size_t room, bool smooth,
                  int &d, MaxMinList *extrema,
                  const SignificantCount *count) noexcept {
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
  const double *counted = smooth ? smoothed.get() : compacted.get();
  const unsigned int count_length = static_cast<unsigned int>(length);
  if (!extrema) return count_maxmins(counted, count_length, kSignificance);
  *extrema = Maxmins_core(counted, count_length, kSignificance);
  return extrema->count;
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

namespace {

// A new array of x[i] * norm, or null.
double *rescaled_copy(const double *x, int n, double norm) noexcept {
  HeapArray<double> out = heap_alloc_exact<double>(n);
  if (!out) return nullptr;
  double *o = out.get();
  for_each_stretch(static_cast<std::size_t>(n), [x, norm, o](std::size_t a, std::size_t b) {
    for (std::size_t i = a; i < b; ++i) o[i] = x[i] * norm;
  });
  return out.release();
}

}  // namespace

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

// The IMF of x under the mask of half-length L, which replaces `mask`;
// `signal` is x's copy for a backend that does not hold the residual.
HeapArray<double> imf_under_mask(double L, const double *x,
                                 HeapArray<double> signal, int n,
                                 SpectralBackend &backend,
                                 const FilterControls &step, ImfNode &record,
                                 HeapArray<double> &mask) noexcept {
  record.mask_length = L;
  mask.reset();
  int mask_len = 0;
  mask.reset(imf_mask(L, mask_len));
  if (!mask) return nullptr;
  return filter_imf(x, std::move(signal), n, mask.get(), mask_len, backend,
                    step, record);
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

// The whole decomposition after the head has been zeroed and the extremum
// list (if any) emptied; returns the number of IMF records at the head of
// the chain.
int decompose_into(double *x, int n, const Options &options,
                   SpectralBackend &backend, Observer *observer,
                   MaxMinList *extrema, ImfNode &head) noexcept {
  if (n <= 0 || !x) return 0;
  const double norm = l1_norm(x, n);
  if (norm == 0.0) return 0;
  for (int i = 0; i < n; ++i) x[i] = x[i] / norm;

  const std::size_t length = static_cast<std::size_t>(n);
  int d = 0;
  int e = count_extrema(x, n, length + kWrappedSamples + 1, false, d, extrema);
  if (e == 0) return 0;
  if (options.rule_over_all) d = n;

  const FilterControls controls{options.tolerance, options.max_iterations,
                                observer};
  const Kept kept = kept_samples(options, n);
  // The current mask lives until the next IMF replaces it or the driver
  // returns.
  HeapArray<double> mask;
  ImfNode *record = &head;
  double previous_L = 0.0;
  for (int k = 0;; ++k) {
    if (!(k < options.max_imfs && e > options.stop_extrema) ||
        settled(x, kept, options)) {
      record->values = rescaled_copy(x + kept.first, kept.length, norm);
      return k;
    }
    if (!controls.keep_going()) return k;
    HeapArray<double> signal;
    if (!backend.holds_residual()) {
      signal = copy_of(x, length);
      if (!signal) return k;
    }

    const double ruled = mask_half_length(d, e, k, previous_L, options);
    double L = trial_half_length(ruled, previous_L, k, options);
    FilterControls step = controls;
    step.continues_last = k > 0;
    HeapArray<double> y = imf_under_mask(L, x, std::move(signal), n, backend,
                                         step, *record, mask);
    if (!y) return k;
    if (L != ruled && carried_on(y.get(), n, kept, L)) {
      // Filtered again from x itself: the backend's carried residual is
      // the trial's.
      L = ruled;
      y.reset();
      HeapArray<double> again = copy_of(x, length);
      if (!again) return k;
      step.continues_last = false;
      y = imf_under_mask(L, x, std::move(again), n, backend, step, *record,
                         mask);
      if (!y) return k;
    }
    previous_L = L;

    record->values = heap_alloc_exact<double>(kept.length).release();
    if (!record->values) return k;
    map_for_writing(record->values, static_cast<std::size_t>(kept.length));
    SignificantCount residual_count;
    take_imf(x, y.get(), n, kept, norm, record->values, residual_count);

    if (!append_record(*record)) return k;

    // Counted after every IMF, also the one that reaches the limit: whether
    // extrema remain decides between a remainder record and an empty one.
    e = count_residual_extrema(x, n, L, d, extrema, &residual_count);
    if (options.rule_over_all && e > 0) d = n;
    if (observer) observer->imf_done(ImfDone{k + 1, L, e, n});
    if (e == 0) return k + 1;
    record = record->next;
  }
}

}  // namespace

Decomposition decompose(double *x, int n, const Options &options,
                        SpectralBackend &backend, Observer *observer,
                        MaxMinList &extrema) noexcept {
  Decomposition result{};
  clear_extrema(extrema);
  result.count = decompose_into(x, n, options, backend, observer, &extrema,
                                result.head);
  clear_extrema(extrema);
  return result;
}

Decomposition decompose(double *x, int n, const Options &options,
                        SpectralBackend &backend,
                        Observer *observer) noexcept {
  Decomposition result{};
  result.count = decompose_into(x, n, options, backend, observer, nullptr,
                                result.head);
  return result;
}

// A null x or nimf is refused like an empty signal: nothing is touched and
// the head comes back all zero.
ImfNode decompose_specified(double *x, int n, int *nimf,
                            MaxMinList &extrema) noexcept {
  clear_extrema(extrema);
  if (!nimf) return ImfNode{};
  ExactBackend exact;
  const Decomposition result =
      decompose(x, n, specified_options(*nimf), exact, nullptr, extrema);
  *nimf = result.count;
  return result.head;
}

}  // namespace ondo
