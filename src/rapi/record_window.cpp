// fif()'s layout of a decomposition, built from the driver's chain.  Every
// step reads each IMF in one pass, so that a result of many IMFs on a long
// signal costs one pass over each IMF per step.
//
// R's errors longjmp past C++ destructors: nothing here holds an owner
// with a destructor; the chain is released by lay_out_chain.
#define R_NO_REMAP
#include "rapi/record_window.h"

#include <R.h>
#include <Rinternals.h>

#include <cstddef>

#include "extrema/turns.h"
#include "host/residual.h"
#include "host/result.h"
#include "host/run.h"
#include "rapi/controls.h"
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

// remainder[i] = column[i] + remainder[i] for i < length.
void add_column(const double *column, int length, double *remainder) {
  for_each_stretch(static_cast<std::size_t>(length), [=](std::size_t a, std::size_t b) {
    for (std::size_t i = a; i < b; ++i) remainder[i] = column[i] + remainder[i];
  });
}

}  // namespace

// The remainders start from the residual and add IMF nimf, nimf - 1, ...
// to it.
int imfs_before_fold(const double *const *imfs, int nimf, const double *x,
                     int length) {
  SEXP remainder_sexp = Rf_protect(Rf_allocVector(REALSXP, length));
  double *remainder = REAL(remainder_sexp);
  subtract_imfs<double>(x, imfs, nimf, 1, static_cast<std::size_t>(length), remainder);
  int kept = nimf;
  for (int k = nimf - 1; k >= 0; --k) {
    add_column(imfs[k], length, remainder);
    if (turns_at_most(remainder, length, kStopExtrema)) kept = k;
  }
  Rf_unprotect(1);
  return kept;
}

namespace {

struct WindowLayout {
  const double *x;
  RecordWindow window;
  bool fold;  // the signal was extended past the window
};

SEXP build_window_result(void *layout, ImfNode &head, int nimf, int *filled) {
  const WindowLayout &w = *static_cast<const WindowLayout *>(layout);
  const int length = w.window.length;
  const double *x = w.x + w.window.first;
  *filled = records_with_values(head, nimf);
  const double **columns = reinterpret_cast<const double **>(
      R_alloc(static_cast<std::size_t>(*filled) + 1, sizeof(const double *)));
  gather_columns(head, *filled, columns);
  const bool whole_chain = *filled == nimf;
  const int kept = w.fold && whole_chain
                       ? imfs_before_fold(columns, nimf, x, length)
                       : nimf;
  SEXP imfs = Rf_protect(Rf_allocMatrix(REALSXP, length, kept));
  if (!whole_chain) {
    Rf_unprotect(1);
    return R_NilValue;
  }
  move_records_into(REAL(imfs), head, kept, static_cast<std::size_t>(length), 1,
                    kept, columns);
  name_imfs(imfs, kept, 1, 2);
  SEXP residual = Rf_protect(Rf_allocVector(REALSXP, length));
  subtract_imfs<double>(x, columns, kept, 1, static_cast<std::size_t>(length),
                        REAL(residual));
  SEXP list = imf_list_with_details(imfs, residual, &head, kept);
  Rf_unprotect(2);
  return list;
}

}  // namespace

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

WindowedControls windowed_controls_from(SEXP controls, SEXP window, int n) {
  const Options chosen = options_from(controls);
  const Engine engine = engine_from(controls);
  SEXP report = control(controls, "progress");
  const RecordWindow record = record_window_from(window, n, "window");
  return WindowedControls{
      keeping_stretch(chosen, record.first, record.length, n), engine, report,
      record};
}

SEXP chain_to_record_window(const double *x, int n, RecordWindow window,
                            ImfNode head, int nimf, SEXP unwind_token) {
  WindowLayout layout{x, window, window.length < n};
  return lay_out_chain(build_window_result, &layout, head, nimf, unwind_token);
}

}  // namespace ondo
