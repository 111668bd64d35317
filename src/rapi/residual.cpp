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

extern "C" SEXP ondo_record_residual(SEXP x, SEXP imfs) {
  SEXP dim = Rf_getAttrib(imfs, R_DimSymbol);
  if (!Rf_isReal(x) || !Rf_isReal(imfs) || TYPEOF(dim) != INTSXP ||
      XLENGTH(dim) != 2 || INTEGER(dim)[0] != XLENGTH(x))
    Rf_error("ONDO: imfs must be a double matrix with a row per sample of x");
  const std::size_t n = static_cast<std::size_t>(XLENGTH(x));
  const std::size_t k = static_cast<std::size_t>(INTEGER(dim)[1]);
  SEXP out = Rf_allocVector(REALSXP, static_cast<R_xlen_t>(n));
  record_residual(REAL(x), REAL(imfs), n, k, REAL(out));
  return out;
}
