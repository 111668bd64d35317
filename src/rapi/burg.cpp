// The autoregressive models behind boundary = "predict": Burg's fits of
// every order up to the largest asked for, from which R picks one, and the
// chosen model's forecast past each end.
#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

#include <climits>

#include "analysis/burg.h"
#include "rapi/routines.h"

extern "C" SEXP ondo_burg(SEXP x, SEXP order_max) {
  if (!Rf_isReal(x) || XLENGTH(x) < 2 || XLENGTH(x) > INT_MAX)
    Rf_error("ONDO: x must be a double vector of 2 to 2^31 - 1 samples");
  const int n = static_cast<int>(XLENGTH(x));
  const int orders = Rf_asInteger(order_max);
  if (orders == NA_INTEGER || orders < 1 || orders >= n)
    Rf_error("ONDO: order_max must be a whole number from 1 to %d", n - 1);

  const char *labels[] = {"coefficients", "variance"};
  SEXP result = Rf_protect(Rf_allocVector(VECSXP, 2));
  SEXP names = Rf_protect(Rf_allocVector(STRSXP, 2));
  SET_VECTOR_ELT(result, 0, Rf_allocMatrix(REALSXP, orders, orders));
  SET_VECTOR_ELT(result, 1, Rf_allocVector(REALSXP, orders + 1));
  for (int i = 0; i < 2; ++i) SET_STRING_ELT(names, i, Rf_mkChar(labels[i]));
  Rf_setAttrib(result, R_NamesSymbol, names);
  const bool fitted =
      ondo::burg_models(REAL(x), n, orders, REAL(VECTOR_ELT(result, 0)),
                        REAL(VECTOR_ELT(result, 1)));
  Rf_unprotect(2);
  if (!fitted)
    Rf_error("ONDO: not enough memory for the prediction errors of %d samples",
             n);
  return result;
}

extern "C" SEXP ondo_ar_forecast(SEXP ar, SEXP recent, SEXP steps) {
  if (!Rf_isReal(ar) || !Rf_isReal(recent) || XLENGTH(recent) != XLENGTH(ar))
    Rf_error("ONDO: ar and recent must be double vectors of one length");
  const int m = Rf_asInteger(steps);
  if (m == NA_INTEGER || m < 0)
    Rf_error("ONDO: steps must be a whole number from 0");
  SEXP out = Rf_allocVector(REALSXP, m);
  ondo::ar_forecast(REAL(ar), static_cast<int>(XLENGTH(ar)), REAL(recent), m,
                    REAL(out));
  return out;
}
