// The signals the library decomposes for R: double vectors of 2 to INT_MAX
// samples, whose length is then counted in int.
#ifndef ONDO_HOST_SIGNAL_H
#define ONDO_HOST_SIGNAL_H

#include <Rinternals.h>

#include <climits>

namespace ondo {

constexpr R_xlen_t kFewestSamples = 2;
constexpr R_xlen_t kMostSamples = INT_MAX;

// The length of x when it is a double vector of kFewestSamples to
// kMostSamples samples; otherwise the R error "ONDO: <what> must be a
// double vector of 2 to 2^31 - 1 samples".
int signal_length(SEXP x, const char *what);

}  // namespace ondo

#endif
