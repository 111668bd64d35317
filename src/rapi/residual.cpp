// What the IMFs leave of a record once a treatment of its ends is undone:
// the record less the sum of each row of the IMF matrix.
#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

#include <cstddef>

#include "rapi/routines.h"
#include "util/parallel.h"

namespace {

// out[i] = x[i] - (imfs[i, 0] + ... + imfs[i, k - 1]), each row summed as
// rowSums() sums it: in long double, column after column, from zero.
void record_residual(const double *x, const double *imfs, std::size_t n,
                     std::size_t k, double *out) noexcept {
  ondo::for_each_stretch(n, [=](std::size_t a, std::size_t b) {
    for (std::size_t i = a; i < b; ++i) {
      long double sum = 0.0;
      for (std::size_t j = 0; j < k; ++j) sum += imfs[i + j * n];
      out[i] = x[i] - static_cast<double>(sum);
    }
  });
}

}  // namespace

// A matrix of IMFs goes with a vector x; an array of samples x IMFs x
// channels with a matrix x of samples x channels, each channel's residual
// computed as a lone record's.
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
  const std::size_t k = static_cast<std::size_t>(INTEGER(dim)[1]);
  SEXP out = Rf_protect(Rf_allocVector(REALSXP, XLENGTH(x)));
  for (R_xlen_t c = 0; c < channel_count; ++c)
    record_residual(REAL(x) + c * n, REAL(imfs) + c * n * k, n, k, REAL(out) + c * n);
  if (channels) Rf_setAttrib(out, R_DimSymbol, Rf_getAttrib(x, R_DimSymbol));
  Rf_unprotect(1);
  return out;
}
