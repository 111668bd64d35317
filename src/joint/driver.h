// The decomposition of several channels together: every IMF is extracted
// from all channels with one mask and one power of its filter, so that IMF
// k of every channel is the same band.
#ifndef ONDO_JOINT_DRIVER_H
#define ONDO_JOINT_DRIVER_H

#include "fif/driver.h"
#include "fif/options.h"
#include "joint/backend.h"

namespace ondo {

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

// Decomposes the channels x[c * n .. c * n + n - 1], c = 0 .. channels - 1
// (overwritten), each normalised by its own norm, with one mask per IMF
// from joint_half_length() and one power per IMF from the backend.  The
// loop goes on while some channel has more than options.stop_extrema
// extrema and, when options.settled_turns asks for it, some channel has not
// settled; it ends, as a single channel's does, when the extrema of a
// channel that is not all zeros cannot be counted (none is significant, or
// scratch is refused).  Record k of the chain holds IMF k of every channel,
// kept_length (or n) values per channel one channel after another; the
// record after the last IMF holds the residuals alike, or no values when
// the decomposition ended that way.  With one channel, the chain
// decompose() gives.
Decomposition decompose_joint(double *x, int n, int channels,
                              const Options &options, JointBackend &backend,
                              Observer *observer,
                              JointRule rule = JointRule::kShortest) noexcept;

}  // namespace ondo

#endif
