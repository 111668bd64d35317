// fif()'s layout of a decomposition, built from the driver's chain.  Every
// loop runs along a column (contiguous), so that a result of many IMFs on
// a long signal costs one pass over each IMF per step.
//
// R's errors longjmp past C++ destructors: nothing here holds an owner
// with a destructor; the chain is released by build_holding_chain.
#define R_NO_REMAP
#include "rapi/record_window.h"

#include <R.h>
#include <Rinternals.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/result.h"

namespace ondo {
namespace {

// Moves the first nimf records' values (the window's) into the columns of
// the window.length x nimf matrix m, releasing each as soon as it is
// copied, so that the chain and the matrix are not held whole at once.
// Returns nimf, or the number of columns filled when the chain ends (or a
// record has no values) too early.
int fill_imf_columns(double *m, ImfNode &head, int nimf, RecordWindow window) {
  const std::size_t rows = static_cast<std::size_t>(window.length);
  ImfNode *record = &head;
  for (int k = 0; k < nimf; ++k, record = record->next) {
    if (!record || !record->values) return k;
    std::memcpy(m + k * rows, record->values, rows * sizeof(double));
    std::free(record->values);
    record->values = nullptr;
  }
  return nimf;
}

// residual[i] = x[i] - (0.0 + m[i, 0] + ... + m[i, nimf - 1]) for the
// length x nimf matrix m, summing column after column.
void subtract_columns(const double *x, const double *m, int nimf, int length,
                      double *residual) {
  const std::size_t rows = static_cast<std::size_t>(length);
  for (int i = 0; i < length; ++i) residual[i] = 0.0;
  for (int k = 0; k < nimf; ++k) {
    const double *column = m + k * rows;
    for (int i = 0; i < length; ++i) residual[i] += column[i];
  }
  for (int i = 0; i < length; ++i) residual[i] = x[i] - residual[i];
}

// The values of record k (from 0) of the chain, or null when the chain
// ends or the record has none.
const double *record_values(const ImfNode &head, int k) {
  const ImfNode *record = &head;
  for (int i = 0; i < k && record; ++i) record = record->next;
  return record ? record->values : nullptr;
}

// The IMFs a decomposition of an extended signal keeps: those before the
// first whose remainder (that IMF, the slower ones and the residual) has
// kRecordStopExtrema extrema or fewer on the window, where the
// decomposition of the record alone would have stopped.  The remainders
// are formed as the residual x - (0.0 + imf 1 + ... + imf k) is, then
// adding IMF k, k - 1, ... to it.  All nimf when the chain falls short
// (the caller reports that).
constexpr int kRecordStopExtrema = 3;

int imfs_before_fold(const ImfNode &head, int nimf, const double *x,
                     int length) {
  for (int k = 0; k < nimf; ++k)
    if (!record_values(head, k)) return nimf;
  SEXP remainder_sexp = Rf_protect(Rf_allocVector(REALSXP, length));
  double *remainder = REAL(remainder_sexp);
  for (int i = 0; i < length; ++i) remainder[i] = 0.0;
  for (int k = 0; k < nimf; ++k) {
    const double *imf = record_values(head, k);
    for (int i = 0; i < length; ++i) remainder[i] += imf[i];
  }
  for (int i = 0; i < length; ++i) remainder[i] = x[i] - remainder[i];
  int kept = nimf;
  for (int k = nimf - 1; k >= 0; --k) {
    const double *imf = record_values(head, k);
    for (int i = 0; i < length; ++i) remainder[i] = imf[i] + remainder[i];
    if (count_extrema(remainder, length) <= kRecordStopExtrema) kept = k;
  }
  Rf_unprotect(1);
  return kept;
}

// Names the columns of the IMF matrix "IMF1" .. "IMFk", as fif()'s object
// shows them, so that R need not copy the matrix to name them.
void name_imf_columns(SEXP imfs, int nimf) {
  SEXP names = Rf_protect(Rf_allocVector(STRSXP, nimf));
  char name[32];
  for (int k = 0; k < nimf; ++k) {
    std::snprintf(name, sizeof name, "IMF%d", k + 1);
    SET_STRING_ELT(names, k, Rf_mkChar(name));
  }
  SEXP dimnames = Rf_protect(Rf_allocVector(VECSXP, 2));
  SET_VECTOR_ELT(dimnames, 1, names);
  Rf_setAttrib(imfs, R_DimNamesSymbol, dimnames);
  Rf_unprotect(2);
}

struct WindowConversion {
  const double *x;
  RecordWindow window;
  bool fold;  // the signal was extended past the window
  ImfNode *head;
  int nimf;
  int kept;            // the IMFs the result holds
  int columns_filled;  // fewer than kept: the chain fell short
};

// Runs while the chain is held.  Returns the list, or R_NilValue with
// columns_filled < kept when the chain falls short.
SEXP build_window_result(void *data) {
  WindowConversion &c = *static_cast<WindowConversion *>(data);
  const int length = c.window.length;
  const double *x = c.x + c.window.first;
  c.kept = c.fold ? imfs_before_fold(*c.head, c.nimf, x, length) : c.nimf;
  SEXP imfs = Rf_protect(Rf_allocMatrix(REALSXP, length, c.kept));
  c.columns_filled = fill_imf_columns(REAL(imfs), *c.head, c.kept, c.window);
  if (c.columns_filled < c.kept) {
    Rf_unprotect(1);
    return R_NilValue;
  }
  name_imf_columns(imfs, c.kept);
  SEXP residual = Rf_protect(Rf_allocVector(REALSXP, length));
  subtract_columns(x, REAL(imfs), c.kept, length, REAL(residual));
  SEXP list = with_details(imf_list(imfs, residual, c.kept), c.head, c.kept);
  Rf_unprotect(2);
  return list;
}

}  // namespace

void keep_window(Options &options, RecordWindow window) noexcept {
  options.kept_first = window.first;
  options.kept_length = window.length;
}

RecordWindow record_window_from(SEXP window, int n, const char *what) {
  if (TYPEOF(window) != INTSXP || XLENGTH(window) != 2)
    Rf_error("ONDO: %s must be c(first, length), two integers", what);
  const int first = INTEGER(window)[0];
  const int length = INTEGER(window)[1];
  if (first == NA_INTEGER || length == NA_INTEGER || first < 1 ||
      length < 1 || length > n - (first - 1))
    Rf_error("ONDO: %s must lie inside the signal's %d samples", what, n);
  return RecordWindow{first - 1, length};
}

int count_extrema(const double *v, int n) noexcept {
  int count = 0;
  int last_sign = 0;
  for (int i = 1; i < n; ++i) {
    const double step = v[i] - v[i - 1];
    const int sign = (step > 0) - (step < 0);
    if (sign == 0) continue;
    if (last_sign != 0 && sign != last_sign) ++count;
    last_sign = sign;
  }
  return count;
}

SEXP chain_to_record_window(const double *x, int n, RecordWindow window,
                            ImfNode head, int nimf, SEXP unwind_token) {
  if (nimf < 0 || !head.values) nimf = 0;
  const bool fold = window.length < n;
  WindowConversion conversion{x, window, fold, &head, nimf, nimf, 0};
  SEXP list = build_holding_chain(build_window_result, &conversion, head,
                                  unwind_token);
  if (conversion.columns_filled < conversion.kept)
    raise_short_chain(conversion.columns_filled);
  return list;
}

}  // namespace ondo
