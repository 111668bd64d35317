// The extremum detector, for the library's own callers.
#ifndef ONDO_EXTREMA_MAXMINS_H
#define ONDO_EXTREMA_MAXMINS_H

#include "ondo.h"

namespace ondo {

// Positions of the maxima and minima of x[0..n-1], read as one period of a
// periodic signal (sample n-1 is sample 0 again).  {nullptr, 0} when
// nothing is found, an allocation fails, x is null or n < 2.
MaxMinList find_extrema(const double *x, unsigned int n, double tol) noexcept;

// The number of positions find_extrema() reports for the same arguments
// (x non-null), found by the same scan without a scratch array or a list;
// 0 for n < 2.
int find_extrema_count(const double *x, unsigned int n, double tol) noexcept;

// Orders two int positions for qsort: -1, 0 or 1.
int compare_positions(const void *a, const void *b) noexcept;

}  // namespace ondo

#endif
