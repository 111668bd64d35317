// Turns of a sequence: the plain count of its local maxima and minima,
// without the detector's tolerance or periodic reading.
#ifndef ONDO_EXTREMA_TURNS_H
#define ONDO_EXTREMA_TURNS_H

namespace ondo {

// The number of local maxima and minima of v[0..n-1], a level stretch
// counting once: the changes of sign between successive non-zero steps
// v[i + 1] - v[i].
int count_turns(const double *v, int n) noexcept;

}  // namespace ondo

#endif
