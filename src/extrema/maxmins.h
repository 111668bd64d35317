// The extremum detector behind Maxmins_v3_8, for the driver's own use.
#ifndef ONDO_EXTREMA_MAXMINS_H
#define ONDO_EXTREMA_MAXMINS_H

#include "ondo.h"

namespace ondo {

// Positions of the maxima and minima of x[0..n-1], read as one period of a
// periodic signal (sample n-1 is sample 0 again).  Needs x non-null and
// n >= 2; {nullptr, 0} when nothing is found or an allocation fails.
MaxMinList Maxmins_core(const double *x, unsigned int n, double tol) noexcept;

}  // namespace ondo

#endif
