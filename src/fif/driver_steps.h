// The pieces of the decomposition driver that decide how long each mask is
// and how the extrema of a residual are counted.  Internal to the library.
#ifndef ONDO_FIF_DRIVER_STEPS_H
#define ONDO_FIF_DRIVER_STEPS_H

#include <cstddef>

#include "fif/options.h"
#include "util/heap.h"
#include "ondo.h"
#include "util/parallel.h"

namespace ondo {

// A sample is significant when its absolute value is above this; the same
// value is the tolerance of the extremum detector and of the mask builder.
constexpr double kSignificance = 1e-11;
// Samples from the start of a compacted copy appended to its end, so that
// the detector sees the copy as periodic.
constexpr int kWrappedSamples = 10;
// From this mask half-length on, a residual is smoothed before its extrema
// are counted.
constexpr double kSmoothingHalfLength = 20;

// The half-length the rule gives for d significant samples with e extrema:
// round(factor * floor(2d / (e + 1))).
double rule_half_length(int d, int e, double factor) noexcept;

// The half-length that replaces one the rule would not lengthen:
// ceil(growth * previous).
double grown_half_length(double previous, double growth) noexcept;

// The half-length `ruled` that a rule gives for the mask of IMF k (from
// 0), unless it would not exceed the previous IMF's, which then grows
// instead: the one growth of every shape's masks.
double lengthened_half_length(double ruled, int k, double previous,
                              const Options &options) noexcept;

// The half-length of the mask of IMF k (from 0): the rule's, lengthened.
double mask_half_length(int d, int e, int k, double previous,
                        const Options &options) noexcept;

// The mask of half-length L (get_mask() from the prefilter table), its
// length written to mask_len; null on failure.
double *imf_mask(double L, int &mask_len) noexcept;

// The significant samples of x[0..n-1] counted in the pieces of
// piece_starts(): starts[p] is where piece p's go in a compacted copy.
struct SignificantCount {
  std::size_t starts[kMaxPieces + 1];
  std::size_t total;
};

// Copies the significant samples of x[0..n-1], in order, to `compacted`;
// returns how many there are.  With `count` (of this x), they are not
// counted again.
int gather_significant(const double *x, int n, double *compacted,
                       const SignificantCount *count = nullptr) noexcept;

// Appends the first kWrappedSamples values after the d gathered ones, one
// at a time, so that a copy shorter than that repeats periodically.
void wrap_start(double *compacted, int d) noexcept;

// s[0..d+9] = moving means of c[0..d+9]: windows of 10 in the middle
// (5 before, the sample, 4 after), shrinking windows at both ends.
void smooth_residual(const double *c, int d, double *s) noexcept;

// smooth_residual() of x[0 .. d-1] followed by x[0 .. kWrappedSamples-1],
// read from x without a wrapped copy, the same bits; d >= 19.
void smooth_wrapped(const double *x, int d, double *s) noexcept;

// Counts the extrema of the significant samples of x (wrapped, smoothed
// first when `smooth`).  With a list, the detector's positions are left in
// it (emptied first); without one (null) they are only counted.  `room` is
// the size of the compacted copy to allocate (at least n + kWrappedSamples).
// Writes the number of significant samples to d.  Returns 0, meaning the
// decomposition cannot go on, when a scratch array cannot be allocated,
// when no sample is significant or when the detector finds nothing.
// `count`, when given, is that of x's significant samples.
int count_extrema(const double *x, int n, std::size_t room, bool smooth,
                  int &d, MaxMinList *extrema,
                  const SignificantCount *count = nullptr) noexcept;

// count_extrema for the residual left by an IMF extracted with mask
// half-length L: smoothed first when L >= kSmoothingHalfLength.
int count_residual_extrema(const double *x, int n, double L, int &d,
                           MaxMinList *extrema,
                           const SignificantCount *count = nullptr) noexcept;

// Sum of |x[i]| in index order: the norm a signal is divided by before it
// is decomposed.
double l1_norm(const double *x, int n) noexcept;

// The stretch of the n samples the records keep: the options' one when it
// lies inside them, else all.
struct Kept {
  int first;
  int length;
};
Kept kept_samples(const Options &options, int n) noexcept;

// One pass over the IMF y just extracted from x: the record takes y[i] *
// norm for the kept samples, x[i] -= y[i] for all n, and the significant
// samples of the new x are counted for the next extremum count.
void take_imf(double *x, const double *y, int n, Kept kept, double norm,
              double *record, SignificantCount &count) noexcept;

// A new copy of x[0..length-1], or null.
HeapArray<double> copy_of(const double *x, std::size_t length) noexcept;

// Octave trials (Options::octave_trials): after the first IMF each mask is
// first tried at twice the previous half-length, rounded up, and an IMF so
// found that the record's extension carries on is taken again with the
// rule's mask.  trial_half_length() is the half-length to try (the rule's
// `ruled` without trials), carried_on() whether the IMF y found with the
// tried half-length L (not the rule's) must be taken again: L is short
// enough to judge (3/4 L leaves more than half of each extension) and, but
// for those 3/4 L next to each end, at least 5% of y's mean square per
// sample lies outside the kept stretch.
double trial_half_length(double ruled, double previous, int k,
                         const Options &options) noexcept;
bool carried_on(const double *y, int n, Kept kept, double L) noexcept;

// Links a zeroed record after `record`, whose values hold the IMF just
// taken, for what comes next; when it cannot be allocated, the IMF's values
// are released (the chain ends at `record`, empty) and false returned.
bool append_record(ImfNode &record) noexcept;

// Whether the residual x has settled on the kept stretch, as the options
// ask to stop there.
bool settled(const double *x, Kept kept, const Options &options) noexcept;

// Releases the list's positions and leaves it {nullptr, 0}.
void clear_extrema(MaxMinList &extrema) noexcept;

}  // namespace ondo

#endif
