// The decomposition driver with its controls, for the library's own
// callers.
#ifndef ONDO_FIF_DRIVER_H
#define ONDO_FIF_DRIVER_H

#include "fif/backend.h"
#include "fif/options.h"
#include "ondo.h"

namespace ondo {

struct Decomposition {
  ImfNode head;  // the chain, owned by the caller (release_chain)
  int count;     // IMF records at its head
};

// Which of the half-lengths the rule gives for the channels an IMF takes.
// kShortest is fif()'s: the channel whose residual has its extrema densest
// decides, and no channel's fastest oscillation left is then taken together
// with a slower one of its own.  The median and the longest are there for
// bench/joint to show what they would do instead.
enum class JointRule { kShortest, kMedian, kLongest };

// The mask half-length of IMF k (from 0) of channels whose residuals have
// d[c] significant samples and e[c] extrema: of the half-lengths the rule
// gives for the channels that have more than options.stop_extrema extrema,
// the one `rule` picks (the upper median of an even count), unless it would
// not exceed the previous IMF's, which then grows instead (as
// mask_half_length() does for one channel).
double joint_half_length(const int *d, const int *e, int channels, int k,
                         double previous, const Options &options,
                         JointRule rule = JointRule::kShortest) noexcept;

// Signals decomposed together: `channels` of n samples each, one after
// another from x (overwritten, as FIF_v2_1 overwrites its one).
struct SignalSet {
  double *x;
  int n;
  int channels;
};

// A shape's own reading of a residual's extrema, for samples that are not
// one line (an image's columns and rows): how many extrema there are, as
// Options::stop_extrema is compared with (0 when none can be counted: no
// sample is significant, or scratch is refused), and the mask half-length
// the shape's rule gives for them, before the driver lengthens it.
struct ExtremumReading {
  int extrema;
  double half_length;
};

class ExtremumCounter {
 public:
  // The reading of x[0..n-1], a channel divided by its norm, which the
  // mask of half-length L left (L = 0 for the channel itself).  Called for
  // every channel of a set, on several threads at once.
  virtual ExtremumReading read(const double *x, int n, double L,
                               const Options &options) noexcept = 0;
  // The length the extrema are counted on, as the observer is told: n for
  // a line, the longer side of an image.
  virtual int counted_length(int n) const noexcept { return n; }

 protected:
  ~ExtremumCounter() = default;
};

// How the extrema of the residuals decide each mask: of the half-lengths
// the rule gives for the channels still oscillating, the one `rule` picks
// (joint_half_length(); with one channel, every rule gives that channel's
// own).  The extrema are those of each channel as one line unless a
// `counter` reads them as its shape has them.  With `list` (one channel
// counted as a line only), the detector's positions are kept there as they
// are counted, and it is empty again on return.
struct ExtremumPolicy {
  JointRule rule = JointRule::kShortest;
  MaxMinList *list = nullptr;
  ExtremumCounter *counter = nullptr;
};

// The decomposition driver.  Each channel is normalised by its own norm,
// and every IMF is extracted from all channels with one mask, from the
// policy, and one power of its filter from the backend, so that IMF k of
// every channel is the same band.  The loop goes on while some channel has
// more than options.stop_extrema extrema and, when options.settled_turns
// asks for it, some channel has not settled; it ends when the extrema of a
// channel that is not all zeros cannot be counted (none is significant, or
// scratch is refused).  Record k of the chain holds IMF k of every channel,
// kept_length (or n) values per channel one channel after another; the
// record after the last IMF holds the residuals alike, or no values when
// the decomposition ended that way.  A stop asked for by `observer` ends
// the call as a failure does: the chain holds the IMFs completed so far.
Decomposition extract_imfs(const SignalSet &set, const Options &options,
                           SpectralBackend &backend, Observer *observer,
                           const ExtremumPolicy &policy) noexcept;

// Decomposes x[0..n-1] (overwritten, as FIF_v2_1 does) with `options`,
// the spectral work done by `backend`: the driver on one signal.
// `extrema` receives each extremum list as it is counted and is empty
// again on return; a list of the caller's own makes the call independent
// of every other decomposition.
Decomposition extract_imfs(double *x, int n, const Options &options,
                           SpectralBackend &backend, Observer *observer,
                           MaxMinList &extrema) noexcept;

// The same decomposition with the extrema only counted, never listed: no
// list and no scratch for it, and independent of every other call.
Decomposition extract_imfs(double *x, int n, const Options &options,
                           SpectralBackend &backend,
                           Observer *observer) noexcept;

// The decomposition with the specified controls, the exact backend and no
// observer, as FIF_v2_1 gives it (with the process-wide MaxMin as
// `extrema`): reads the IMF limit from *nimf and writes back the number of
// IMFs; returns the head of the chain.
ImfNode extract_imfs_specified(double *x, int n, int *nimf,
                               MaxMinList &extrema) noexcept;

}  // namespace ondo

#endif
