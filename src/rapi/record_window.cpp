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
#include <cstdlib>

#include "extrema/turns.h"
#include "host/result.h"
#include "util/pages.h"
#include "util/parallel.h"

namespace ondo {

int records_with_values(const ImfNode &head, int count) {
  const ImfNode *record = &head;
  int k = 0;
  for (; k < count && record && record->values; ++k) record = record->next;
  return k;
}

namespace {

// Points columns[k] at the values of record k, k < count.
void gather_columns(const ImfNode &head, int count, const double **columns) {
  const ImfNode *record = &head;
  for (int k = 0; k < count; ++k, record = record->next) columns[k] = record->values;
}

}  // namespace

void subtract_columns(const double *x, const double *const *columns,
                      int count, int length, double *out) {
  for_each_stretch(static_cast<std::size_t>(length), [=](std::size_t a, std::size_t b) {
    for (std::size_t i = a; i < b; ++i) out[i] = 0.0;
    for (int k = 0; k < count; ++k)
      for (std::size_t i = a; i < b; ++i) out[i] += columns[k][i];
    for (std::size_t i = a; i < b; ++i) out[i] = x[i] - out[i];
  });
}

namespace {

// remainder[i] = column[i] + remainder[i] for i < length.
void add_column(const double *column, int length, double *remainder) {
  for_each_stretch(static_cast<std::size_t>(length), [=](std::size_t a, std::size_t b) {
    for (std::size_t i = a; i < b; ++i) remainder[i] = column[i] + remainder[i];
  });
}

// Extrema a remainder may have on the window and still end the IMFs.
constexpr int kRecordStopExtrema = 3;

}  // namespace

// The remainders start from the residual and add IMF nimf, nimf - 1, ...
// to it.
int imfs_before_fold(const double *const *imfs, int nimf, const double *x,
                     int length) {
  SEXP remainder_sexp = Rf_protect(Rf_allocVector(REALSXP, length));
  double *remainder = REAL(remainder_sexp);
  subtract_columns(x, imfs, nimf, length, remainder);
  int kept = nimf;
  for (int k = nimf - 1; k >= 0; --k) {
    add_column(imfs[k], length, remainder);
    if (turns_at_most(remainder, length, kRecordStopExtrema)) kept = k;
  }
  Rf_unprotect(1);
  return kept;
}

namespace {

// Moves the values of the first `count` records into the columns of the
// length x count matrix m, releasing each as soon as it is copied, so
// that the chain and the matrix are not held whole at once; columns[k]
// then points at column k of m.
void move_into_columns(double *m, ImfNode &head, int count, int length,
                       const double **columns) {
  const std::size_t rows = static_cast<std::size_t>(length);
  ImfNode *record = &head;
  for (int k = 0; k < count; ++k, record = record->next) {
    map_for_writing(m + k * rows, rows);
    copy_spread(record->values, rows, m + k * rows);
    std::free(record->values);
    record->values = nullptr;
    columns[k] = m + k * rows;
  }
}

struct WindowConversion {
  const double *x;
  RecordWindow window;
  bool fold;  // the signal was extended past the window
  ImfNode *head;
  int nimf;
  int columns_filled;  // fewer than nimf: the chain fell short
};

// Runs while the chain is held.  Returns the list, or R_NilValue with
// columns_filled < nimf when the chain falls short.
SEXP build_window_result(void *data) {
  WindowConversion &c = *static_cast<WindowConversion *>(data);
  const int length = c.window.length;
  const double *x = c.x + c.window.first;
  c.columns_filled = records_with_values(*c.head, c.nimf);
  const double **columns = reinterpret_cast<const double **>(
      R_alloc(static_cast<std::size_t>(c.columns_filled) + 1, sizeof(const double *)));
  gather_columns(*c.head, c.columns_filled, columns);
  const bool whole_chain = c.columns_filled == c.nimf;
  const int kept = c.fold && whole_chain
                       ? imfs_before_fold(columns, c.nimf, x, length)
                       : c.nimf;
  SEXP imfs = Rf_protect(Rf_allocMatrix(REALSXP, length, kept));
  if (!whole_chain) {
    Rf_unprotect(1);
    return R_NilValue;
  }
  move_into_columns(REAL(imfs), *c.head, kept, length, columns);
  name_imfs(imfs, kept, 1, 2);
  SEXP residual = Rf_protect(Rf_allocVector(REALSXP, length));
  subtract_columns(x, columns, kept, length, REAL(residual));
  SEXP list = with_details(imf_list(imfs, residual, kept), c.head, kept);
  Rf_unprotect(2);
  return list;
}

}  // namespace

void keep_window(Options &options, RecordWindow window, int n) noexcept {
  options.kept_first = window.first;
  options.kept_length = window.length;
  // The IMFs from the first whose remainder has settled on the window are
  // left out of the result, so the driver need not extract them.
  if (window.length < n) {
    options.settled_turns = kRecordStopExtrema;
    options.rule_over_all = true;
  } else {
    options.octave_trials = false;
  }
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

SEXP chain_to_record_window(const double *x, int n, RecordWindow window,
                            ImfNode head, int nimf, SEXP unwind_token) {
  if (nimf < 0 || !head.values) nimf = 0;
  const bool fold = window.length < n;
  WindowConversion conversion{x, window, fold, &head, nimf, 0};
  SEXP list = build_holding_chain(build_window_result, &conversion, head,
                                  unwind_token);
  if (conversion.columns_filled < nimf)
    raise_short_chain(conversion.columns_filled);
  return list;
}

}  // namespace ondo
