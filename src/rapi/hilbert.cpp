// hilbert()'s native half: the instantaneous amplitude, phase and frequency
// of each column of a matrix, from its analytic signal.
//
// R's errors longjmp past C++ destructors: every object with a destructor
// lives in track_columns(), which returns before anything can raise one.
#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

#include <cstddef>

#include "analysis/hilbert.h"
#include "host/result.h"
#include "rapi/routines.h"

namespace {

// Tracks the k columns of n samples each into the columns of the three
// result matrices; false when the scratch cannot be allocated or a
// transform cannot be planned.
bool track_columns(const double *columns, int n, int k, double *amplitude,
                   double *phase, double *frequency) noexcept {
  if (k == 0) return true;
  ondo::AnalyticSignal analytic(n);
  if (!analytic.ready()) return false;
  for (int j = 0; j < k; ++j) {
    const std::size_t at = static_cast<std::size_t>(j) * n;
    if (!analytic.track(columns + at,
                        {amplitude + at, phase + at, frequency + at}))
      return false;
  }
  return true;
}

}  // namespace

extern "C" SEXP ondo_hilbert(SEXP components) {
  if (!Rf_isReal(components) || !Rf_isMatrix(components))
    Rf_error("ONDO: components must be a double matrix");
  const int n = Rf_nrows(components);
  const int k = Rf_ncols(components);
  if (n < 2) Rf_error("ONDO: components must have at least 2 samples");

  static const char *const labels[] = {"amplitude", "phase", "frequency"};
  SEXP amplitude = Rf_protect(Rf_allocMatrix(REALSXP, n, k));
  SEXP phase = Rf_protect(Rf_allocMatrix(REALSXP, n, k));
  SEXP frequency = Rf_protect(Rf_allocMatrix(REALSXP, n, k));
  const SEXP values[] = {amplitude, phase, frequency};
  SEXP result = ondo::named_list(3, labels, values);
  const bool tracked = track_columns(REAL(components), n, k, REAL(amplitude),
                                     REAL(phase), REAL(frequency));
  Rf_unprotect(3);
  if (!tracked)
    Rf_error("ONDO: not enough memory for the analytic signals of %d samples",
             n);
  return result;
}
