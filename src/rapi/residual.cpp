// What the IMFs leave of a record once a treatment of its ends is undone:
// the record less the sum of each row of the IMF matrix.
#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

#include <cstddef>

#include "host/residual.h"
#include "rapi/routines.h"

// A matrix of IMFs goes with a vector x; an array of samples x IMFs x
// channels with a matrix x of samples x channels, each channel's residual
// computed as a lone record's.  Each row is summed as rowSums() sums it, in
// long double.
extern "C" SEXP ondo_record_residual(SEXP x, SEXP imfs) {
  SEXP dim = Rf_getAttrib(imfs, R_DimSymbol);
  const bool channels = TYPEOF(dim) == INTSXP && XLENGTH(dim) == 3;
  const R_xlen_t channel_count = channels ? INTEGER(dim)[2] : 1;
  if (!Rf_isReal(x) || !Rf_isReal(imfs) || TYPEOF(dim) != INTSXP ||
      XLENGTH(dim) != (channels ? 3 : 2) ||
      static_cast<R_xlen_t>(INTEGER(dim)[0]) * channel_count != XLENGTH(x))
    Rf_error("ONDO: imfs must be a double matrix with a row per sample of x, "
             "or an array of samples x IMFs x channels for the channels of x");
  const std::size_t n = static_cast<std::size_t>(INTEGER(dim)[0]);
  const int k = INTEGER(dim)[1];
  const double **columns = reinterpret_cast<const double **>(
      R_alloc(static_cast<std::size_t>(k) + 1, sizeof(const double *)));
  SEXP out = Rf_protect(Rf_allocVector(REALSXP, XLENGTH(x)));
  for (R_xlen_t c = 0; c < channel_count; ++c) {
    const double *channel = REAL(imfs) + c * n * k;
    for (int j = 0; j < k; ++j) columns[j] = channel + j * n;
    ondo::subtract_imfs<long double>(REAL(x) + c * n, columns, k, 1, n,
                                     REAL(out) + c * n);
  }
  if (channels) Rf_setAttrib(out, R_DimSymbol, Rf_getAttrib(x, R_DimSymbol));
  Rf_unprotect(1);
  return out;
}
