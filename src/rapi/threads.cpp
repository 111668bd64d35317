// R's routines for the thread policy (util/parallel.h): a call's budget,
// the count a call uses by default, and the policy's figures.
#include <R.h>
#include <Rinternals.h>

#include "host/result.h"
#include "rapi/routines.h"
#include "util/pages.h"
#include "util/parallel.h"

extern "C" SEXP ondo_set_thread_budget(SEXP most) {
  // Type and length are tested before INTEGER() reads the first element, so an empty or
  // non-integer vector ends in the R error; a plain R 4, being a double, is refused where 4L
  // passes.
  if (!Rf_isInteger(most) || XLENGTH(most) != 1 || INTEGER(most)[0] == NA_INTEGER ||
      INTEGER(most)[0] < ondo::kNoBudget)
    Rf_error("ONDO: a thread budget must be one integer >= 0");
  return Rf_ScalarInteger(ondo::set_thread_budget(INTEGER(most)[0]));
}

// Validation of `previous` is left to ondo_set_thread_budget, whose R error leaves before the
// element is read here. Free heap pages go back only when the budget restored is kNoBudget; a call
// ending under another budget skips that step.
extern "C" SEXP ondo_end_call(SEXP previous) {
  SEXP replaced = Rf_protect(ondo_set_thread_budget(previous));
  if (INTEGER(previous)[0] == ondo::kNoBudget) ondo::return_free_heap_pages();
  Rf_unprotect(1);
  return replaced;
}

extern "C" SEXP ondo_threads_for_call(SEXP asked, SEXP yield_to_load) {
  if (!Rf_isInteger(asked) || XLENGTH(asked) != 1 || INTEGER(asked)[0] == NA_INTEGER ||
      INTEGER(asked)[0] < 1)
    Rf_error("ONDO: a thread count must be one integer >= 1");
  // Rf_asLogical yields NA_LOGICAL for a missing value, so NA counts as not yielding.
  const bool yields = Rf_asLogical(yield_to_load) == TRUE;
  return Rf_ScalarInteger(ondo::threads_for_call(INTEGER(asked)[0], false, yields));
}

extern "C" SEXP ondo_thread_policy(void) {
  SEXP policy = Rf_protect(Rf_allocVector(INTSXP, 2));
  INTEGER(policy)[0] = ondo::default_threads();
  INTEGER(policy)[1] = ondo::kOneSignalPerThreadBelow;
  static const char *const names[] = {"threads", "one_per_thread_below"};
  ondo::set_names(policy, 2, names);
  Rf_unprotect(1);
  return policy;
}
