// The autoregressive models behind boundary = "predict": Burg's fits of
// every order up to the largest asked for, from which R picks one, and the
// chosen model's forecast past each end.
#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

#include <algorithm>
#include <climits>
#include <cstddef>

#include "analysis/burg.h"
#include "host/result.h"
#include "host/signal.h"
#include "rapi/routines.h"
#include "util/parallel.h"

// Offers R two entry points: one has burg_models() fit a signal up to a given order, the other
// runs one coefficient vector forward from several starts. Both check their arguments, allocate
// the R results and let the numeric code write straight into them. Forecasts may run on several
// threads, so R's allocations are finished first and the tasks get plain pointers.
extern "C" SEXP ondo_burg(SEXP x, SEXP order_max) {
  const int n = ondo::signal_length(x, "x");
  const int orders = Rf_asInteger(order_max);
  if (orders == NA_INTEGER || orders < 1 || orders >= n)
    Rf_error("ONDO: order_max must be a whole number from 1 to %d", n - 1);

  static const char *const labels[] = {"coefficients", "variance"};
  SEXP coefficients = Rf_protect(Rf_allocMatrix(REALSXP, orders, orders));
  SEXP variance = Rf_protect(Rf_allocVector(REALSXP, orders + 1));
  const SEXP values[] = {coefficients, variance};
  SEXP result = ondo::named_list(2, labels, values);
  const bool fitted = ondo::burg_models(REAL(x), n, orders, REAL(coefficients),
                                        REAL(variance));
  // On success nothing allocates between here and the return, so the list needs no protection of
  // its own.
  Rf_unprotect(2);
  if (!fitted)
    Rf_error("ONDO: not enough memory for the prediction errors of %d samples",
             n);
  return result;
}

namespace {

// The forecasts of one model from several starts are independent: each
// runs on its own thread when they are long enough to pay.
void forecast_side_by_side(const double *ar, int order,
                           const double *const *recent, const int *steps,
                           double *const *out, int count) {
  // Work is counted as steps times order, summed over the starts: 1000 and 500 steps at order 20
  // make 30000 terms. The operands are widened before multiplying because 100000 steps at order
  // 30000 would overflow an int.
  std::size_t terms = 0;
  for (int k = 0; k < count; ++k)
    terms += static_cast<std::size_t>(steps[k]) * static_cast<std::size_t>(order);
  ondo::for_each_task(count, ondo::threads_for(terms), [=](int k) {
    ondo::ar_forecast(ar, order, recent[k], steps[k], out[k]);
  });
}

}  // namespace

extern "C" SEXP ondo_ar_forecast(SEXP ar, SEXP recent, SEXP steps) {
  // Types are tested before lengths, and the INT_MAX bound makes the narrowing of the count below
  // exact.
  if (!Rf_isReal(ar) || TYPEOF(recent) != VECSXP || !Rf_isInteger(steps) ||
      XLENGTH(steps) != XLENGTH(recent) || XLENGTH(recent) > INT_MAX)
    Rf_error("ONDO: recent must be a list of starts and steps an integer "
             "vector of one length");
  const int count = static_cast<int>(XLENGTH(recent));
  for (int k = 0; k < count; ++k) {
    SEXP start = VECTOR_ELT(recent, k);
    // One order, the length of `ar`, serves every start, so a start of another length is refused.
    if (!Rf_isReal(start) || XLENGTH(start) != XLENGTH(ar))
      Rf_error("ONDO: ar and each start must be double vectors of one length");
    const int m = INTEGER(steps)[k];
    if (m == NA_INTEGER || m < 0)
      Rf_error("ONDO: steps must be whole numbers from 0");
  }
  SEXP result = Rf_protect(Rf_allocVector(VECSXP, count));
  // R frees this memory when the .Call ends, even through an error. The extra slot keeps the
  // request above zero bytes for an empty list.
  const double **starts = reinterpret_cast<const double **>(
      R_alloc(static_cast<std::size_t>(count) + 1, sizeof(const double *)));
  double **out = reinterpret_cast<double **>(
      R_alloc(static_cast<std::size_t>(count) + 1, sizeof(double *)));
  for (int k = 0; k < count; ++k) {
    // Storing each vector in the protected list at once keeps it alive through the allocations
    // that follow. Zero steps give an empty vector.
    SET_VECTOR_ELT(result, k, Rf_allocVector(REALSXP, INTEGER(steps)[k]));
    starts[k] = REAL(VECTOR_ELT(recent, k));
    out[k] = REAL(VECTOR_ELT(result, k));
  }
  forecast_side_by_side(REAL(ar), static_cast<int>(XLENGTH(ar)), starts,
                        INTEGER(steps), out, count);
  Rf_unprotect(1);
  return result;
}
