// The controls of one decomposition and the hooks it reports to.
#ifndef ONDO_FIF_OPTIONS_H
#define ONDO_FIF_OPTIONS_H

#include "util/observer.h"

namespace ondo {

// The tuning values of the decomposition; specified_options() gives the
// ones the exported driver uses.
struct Options {
  int max_imfs;            // most IMFs extracted
  double tolerance;        // convergence threshold of the filter iteration
  int max_iterations;      // most filter iterations per IMF
  double mask_factor;      // factor of the mask half-length rule
  double growth_factor;    // growth when the rule would not lengthen the mask
  int stop_extrema;        // the loop goes on only while more extrema remain
  // The samples each record keeps: kept_length of them from kept_first
  // (0-based), or all when kept_length is 0.  A caller that wants only a
  // stretch of an extended signal saves holding the rest of every IMF.
  int kept_first = 0;
  int kept_length = 0;
  // Stops, before extracting another IMF, once the residual has at most
  // this many turns (extrema/turns.h) on the kept stretch; never when
  // negative.  For a caller that leaves out the IMFs from there on.
  int settled_turns = -1;
  // Whether the mask rule takes all n samples as the length its extrema
  // spread over, not only the significant ones: for a caller that extended
  // the signal, so that an extension the forecast left quiet counts as
  // length without extrema whether or not it rounds to insignificance.
  bool rule_over_all = false;
  // Whether each mask from the second on is first tried at twice the
  // previous one's length, and the rule's taken instead only when the
  // extension past the kept stretch carries the IMF so found on
  // (driver.cpp): for a caller that extended the signal by a forecast,
  // which carries oscillations on but not noise, so that noise is split
  // into octaves.
  bool octave_trials = false;
  // Whether the mask of a single signal's IMF is placed by the residual's
  // spectrum where it shows a band apart (fif/spectral_gap.h), so that two
  // close tones or a sweep and a tone are split at the gap between them.
  bool spectral_gaps = false;
};

// The most IMFs one call may extract: a guard against a runaway, never
// reached by a decomposition that ends by itself.  From the second IMF on,
// each mask half-length is larger than the one before (the rule's, or the
// previous one grown to ceil(1.1 L), at least L + 1), except that 0 could
// follow 0, which a one-sample mask rules out in practice: it takes the
// whole signal as its IMF.  Starting from 0, then 1, and growing as slowly
// as that allows, IMF 208 is the last whose half-length fits in 32 bits;
// masks that long exceed any signal this routine accepts.
constexpr int kImfLimit = 208;

// The decomposition goes on only while more extrema than this remain.
constexpr int kStopExtrema = 3;

constexpr Options specified_options(int max_imfs) noexcept {
  return Options{max_imfs, 0.001, 200, 1.6, 1.1, kStopExtrema};
}

// `options` for a caller that keeps only `length` samples from `first`
// (0-based) of a signal of n samples.  When that stretch is shorter than
// the signal (the caller extended it), the decomposition also stops once
// the residual has settled on the stretch, where the decomposition of the
// stretch alone would have stopped, and the mask rule counts all n
// samples; on the whole signal, masks are never tried an octave up.
constexpr Options keeping_stretch(Options options, int first, int length,
                                  int n) noexcept {
  options.kept_first = first;
  options.kept_length = length;
  if (length < n) {
    options.settled_turns = options.stop_extrema;
    options.rule_over_all = true;
  } else {
    options.octave_trials = false;
  }
  return options;
}

// What the spectral work of one IMF needs besides the data.
struct FilterControls {
  double tolerance;
  int max_iterations;
  Observer *observer;  // may be null
  // Whether the signal is the residual the last filtered one left (that
  // signal less the filtered samples returned for it): a backend may then
  // carry that residual over from the last step instead of computing it
  // from the samples again.
  bool continues_last = false;
  // Whether the backend may keep what it needs to continue with the next
  // step (the residual's spectrum) at the cost of holding it meanwhile.
  bool carry_residual = false;

  bool keep_going() const noexcept {
    return observer == nullptr || observer->keep_going();
  }
};

}  // namespace ondo

#endif
