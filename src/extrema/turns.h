// Turns of a sequence: its local maxima and minima counted plainly, without
// the detector's tolerance or periodic reading.
#ifndef ONDO_EXTREMA_TURNS_H
#define ONDO_EXTREMA_TURNS_H

namespace ondo {

// Whether v[0..n-1] has at most `limit` local maxima and minima, a level
// stretch counting once: the changes of sign between successive non-zero
// steps v[i + 1] - v[i].  The scan ends at the first turn past the limit,
// which an oscillating sequence reaches within a few samples.
bool turns_at_most(const double *v, int n, int limit) noexcept;

}  // namespace ondo

#endif
