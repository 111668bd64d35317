// The measures summary() gives of a signal's decomposition, read from the
// IMFs and the residual where they lie: one pass for the means, one for the
// sign changes and the sums of squares, with a buffer of a few thousand
// samples for the centred signal, so that summarising a long record holds
// no copy of its components.
#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

#include <cstddef>

#include "rapi/power_of_two.h"
#include "rapi/routines.h"

namespace {

using ondo::PowerOfTwo;

// Rows of the centred signal summed at a time.
constexpr std::size_t kSignalBlock = 4096;

// The mean of n scaled values.
double scaled_mean(const double *v, std::size_t n, const PowerOfTwo &scale) {
  long double sum = 0.0L;
  for (std::size_t t = 0; t < n; ++t) sum += scale(v[t]);
  return static_cast<double>(sum / static_cast<long double>(n));
}

// The times the scaled values change sign, zeros skipped.
double sign_changes(const double *v, std::size_t n, const PowerOfTwo &scale) {
  double changes = 0.0;
  int last = 0;
  for (std::size_t t = 0; t < n; ++t) {
    const double value = scale(v[t]);
    const int sign = (value > 0.0) - (value < 0.0);
    if (sign == 0) continue;
    if (last != 0 && sign != last) changes += 1.0;
    last = sign;
  }
  return changes;
}

// The sum of the squares of the scaled values about `mean`.
double squares_about(const double *v, std::size_t n, double mean, const PowerOfTwo &scale) {
  long double sum = 0.0L;
  for (std::size_t t = 0; t < n; ++t) {
    const double centred = scale(v[t]) - mean;
    sum += static_cast<long double>(centred) * centred;
  }
  return static_cast<double>(sum);
}

}  // namespace

extern "C" SEXP ondo_component_measures(SEXP imfs, SEXP residual, SEXP exponent) {
  SEXP dim = Rf_getAttrib(imfs, R_DimSymbol);
  if (!Rf_isReal(imfs) || !Rf_isReal(residual) || TYPEOF(dim) != INTSXP ||
      XLENGTH(dim) != 2 || static_cast<R_xlen_t>(INTEGER(dim)[0]) != XLENGTH(residual) ||
      XLENGTH(residual) < 1 || !Rf_isNumeric(exponent) || XLENGTH(exponent) != 1)
    Rf_error("ONDO: imfs must be a double matrix with a row per sample of the residual");
  const std::size_t n = static_cast<std::size_t>(XLENGTH(residual));
  const int count = INTEGER(dim)[1] + 1;
  const PowerOfTwo scale(-static_cast<int>(Rf_asReal(exponent)));
  const double **columns = reinterpret_cast<const double **>(
      R_alloc(static_cast<std::size_t>(count), sizeof(const double *)));
  for (int k = 0; k + 1 < count; ++k) columns[k] = REAL(imfs) + static_cast<std::size_t>(k) * n;
  columns[count - 1] = REAL(residual);
  double *means = reinterpret_cast<double *>(R_alloc(static_cast<std::size_t>(count), sizeof(double)));
  double *signal = reinterpret_cast<double *>(R_alloc(kSignalBlock, sizeof(double)));

  const char *names[] = {"crossings", "squares", "signal_squares", ""};
  SEXP out = Rf_protect(Rf_mkNamed(VECSXP, names));
  SEXP crossings = Rf_allocVector(REALSXP, count);
  SET_VECTOR_ELT(out, 0, crossings);
  SEXP squares = Rf_allocVector(REALSXP, count);
  SET_VECTOR_ELT(out, 1, squares);
  for (int k = 0; k < count; ++k) {
    means[k] = scaled_mean(columns[k], n, scale);
    REAL(crossings)[k] = sign_changes(columns[k], n, scale);
    REAL(squares)[k] = squares_about(columns[k], n, means[k], scale);
  }
  // The centred signal is the sum of the centred components, row by row.
  long double signal_squares = 0.0L;
  for (std::size_t start = 0; start < n; start += kSignalBlock) {
    const std::size_t rows = n - start < kSignalBlock ? n - start : kSignalBlock;
    for (std::size_t t = 0; t < rows; ++t) signal[t] = 0.0;
    for (int k = 0; k < count; ++k) {
      const double *column = columns[k] + start;
      for (std::size_t t = 0; t < rows; ++t) signal[t] += scale(column[t]) - means[k];
    }
    for (std::size_t t = 0; t < rows; ++t)
      signal_squares += static_cast<long double>(signal[t]) * signal[t];
  }
  SET_VECTOR_ELT(out, 2, Rf_ScalarReal(static_cast<double>(signal_squares)));
  Rf_unprotect(1);
  return out;
}
