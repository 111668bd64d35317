// The envelope a plot draws of a long curve: the lowest and the highest
// value in each run of consecutive samples, read where the samples lie.  A
// curve is one column of a matrix of samples, or the sum of several plus a
// vector (a signal, from its IMFs and its residual), so that drawing a
// record of millions of samples allocates nothing per sample.
#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

#include <cstddef>

#include "rapi/routines.h"

namespace {

// The curve's value at sample t: the sum of the chosen columns in long
// double, as rowSums() sums a row, then plus the extra vector's sample.
struct Curve {
  const double *values;
  std::size_t n;
  const int *columns;
  int column_count;
  const double *extra;

  double at(std::size_t t) const {
    if (column_count == 1 && extra == nullptr)
      return values[static_cast<std::size_t>(columns[0] - 1) * n + t];
    long double sum = 0.0L;
    for (int c = 0; c < column_count; ++c)
      sum += values[static_cast<std::size_t>(columns[c] - 1) * n + t];
    return extra == nullptr ? static_cast<double>(sum) : extra[t] + static_cast<double>(sum);
  }
};

}  // namespace

extern "C" SEXP ondo_envelope(SEXP values, SEXP columns, SEXP extra, SEXP n_samples,
                              SEXP size) {
  const R_xlen_t n = Rf_isNumeric(n_samples) && XLENGTH(n_samples) == 1
                         ? static_cast<R_xlen_t>(Rf_asReal(n_samples)) : 0;
  const R_xlen_t run = Rf_isNumeric(size) && XLENGTH(size) == 1
                           ? static_cast<R_xlen_t>(Rf_asReal(size)) : 0;
  if (!Rf_isReal(values) || n < 1 || run < 1 || XLENGTH(values) % n != 0 ||
      TYPEOF(columns) != INTSXP || (XLENGTH(columns) < 1 && extra == R_NilValue) ||
      (extra != R_NilValue && (!Rf_isReal(extra) || XLENGTH(extra) != n)))
    Rf_error("ONDO: an envelope needs double samples in columns of n, the columns to add "
             "and NULL or a double vector of n");
  const R_xlen_t column_total = XLENGTH(values) / n;
  for (R_xlen_t c = 0; c < XLENGTH(columns); ++c) {
    if (INTEGER(columns)[c] < 1 || INTEGER(columns)[c] > column_total)
      Rf_error("ONDO: envelope column %d is not one of the %d columns",
               INTEGER(columns)[c], static_cast<int>(column_total));
  }
  const Curve curve{REAL(values), static_cast<std::size_t>(n), INTEGER(columns),
                    static_cast<int>(XLENGTH(columns)),
                    extra == R_NilValue ? nullptr : REAL(extra)};
  const R_xlen_t runs = (n + run - 1) / run;
  SEXP out = Rf_protect(Rf_allocMatrix(REALSXP, 2, static_cast<int>(runs)));
  double *extremes = REAL(out);
  for (R_xlen_t r = 0; r < runs; ++r) {
    const std::size_t first = static_cast<std::size_t>(r * run);
    const std::size_t end = static_cast<std::size_t>(r + 1 < runs ? (r + 1) * run : n);
    double lowest = curve.at(first);
    double highest = lowest;
    for (std::size_t t = first + 1; t < end; ++t) {
      const double v = curve.at(t);
      if (v < lowest) lowest = v;
      if (v > highest) highest = v;
    }
    extremes[2 * r] = lowest;
    extremes[2 * r + 1] = highest;
  }
  Rf_unprotect(1);
  return out;
}
