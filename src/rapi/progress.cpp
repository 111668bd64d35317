/*
 * Packs the report function and the finished IMF's figures into a struct on the stack, from which
 * call_report builds and evaluates an R call.
 */
#define R_NO_REMAP
#include "rapi/progress.h"

#include <R.h>

namespace ondo {
namespace {

struct Report {
  SEXP report;
  const ImfDone *done;
};

void call_report(void *data) {
  const Report *r = static_cast<const Report *>(data);
  SEXP imfs = Rf_protect(Rf_ScalarInteger(r->done->imfs));
  SEXP mask_length = Rf_protect(Rf_ScalarReal(r->done->mask_length));
  SEXP extrema = Rf_protect(Rf_ScalarInteger(r->done->extrema));
  SEXP length = Rf_protect(Rf_ScalarInteger(r->done->length));
  SEXP call = Rf_protect(Rf_lang5(r->report, imfs, mask_length, extrema, length));
  Rf_eval(call, R_GlobalEnv);
  // Skipped when the evaluation jumps out on an error; R_ToplevelExec then restores the protection
  // stack itself.
  Rf_unprotect(5);
}

}  // namespace

void ProgressObserver::imf_done(const ImfDone &done) noexcept {
  Report report{report_, &done};
  R_ToplevelExec(call_report, &report);
}

}  // namespace ondo
