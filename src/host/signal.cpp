/*
 * Checks an R vector's type and length before narrowing the length to int, so the cast cannot
 * overflow.
 */
#define R_NO_REMAP
#include "host/signal.h"

#include <R.h>
#include <Rinternals.h>

namespace ondo {

int signal_length(SEXP x, const char *what) {
  if (!Rf_isReal(x) || XLENGTH(x) < kFewestSamples || XLENGTH(x) > kMostSamples)
    Rf_error("ONDO: %s must be a double vector of 2 to 2^31 - 1 samples", what);
  return static_cast<int>(XLENGTH(x));
}

}  // namespace ondo
