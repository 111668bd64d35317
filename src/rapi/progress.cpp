#define R_NO_REMAP
#include "rapi/progress.h"

#include <R.h>
#include <cli/progress.h>

namespace ondo {
namespace {

struct Tick {
  SEXP bar;
  int k;
};

void set_progress(void *data) {
  const Tick *tick = static_cast<const Tick *>(data);
  cli_progress_set(tick->bar, tick->k);
}

void finish_progress(void *bar) { cli_progress_done(static_cast<SEXP>(bar)); }

SEXP named_list(const char **names, SEXP *values, int count) {
  SEXP list = Rf_protect(Rf_allocVector(VECSXP, count));
  SEXP list_names = Rf_protect(Rf_allocVector(STRSXP, count));
  for (int i = 0; i < count; ++i) {
    SET_VECTOR_ELT(list, i, values[i]);
    SET_STRING_ELT(list_names, i, Rf_mkChar(names[i]));
  }
  Rf_setAttrib(list, R_NamesSymbol, list_names);
  Rf_unprotect(2);
  return list;
}

}  // namespace

SEXP new_progress_bar() {
  const char *names[] = {"format", "format_done", "show_after", "clear"};
  SEXP values[4];
  values[0] = Rf_protect(Rf_mkString(
      "{cli::pb_spin} Decomposing: {cli::pb_current} IMFs extracted "
      "[{cli::pb_elapsed}]"));
  values[1] = Rf_protect(Rf_mkString(
      "Decomposed: {cli::pb_current} IMFs in {cli::pb_elapsed}"));
  values[2] = Rf_protect(Rf_ScalarReal(2));
  values[3] = Rf_protect(Rf_ScalarLogical(TRUE));
  SEXP config = Rf_protect(named_list(names, values, 4));
  SEXP bar = cli_progress_bar(NA_REAL, config);
  Rf_unprotect(5);
  return bar;
}

void ProgressObserver::imf_done(int k) noexcept {
  Tick tick{bar_, k};
  R_ToplevelExec(set_progress, &tick);
}

void ProgressObserver::done() noexcept {
  R_ToplevelExec(finish_progress, bar_);
}

}  // namespace ondo
