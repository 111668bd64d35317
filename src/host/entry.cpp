// r_fifc_run: checks the argument, decomposes a private copy of it and
// returns list(imfs, residual, nimf), run as host/run.h runs every
// decomposition for R.
#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>
#include <R_ext/Visibility.h>

#include "fif/driver.h"
#include "fif/exact_backend.h"
#include "host/entry.h"
#include "host/interrupt.h"
#include "host/result.h"
#include "host/run.h"
#include "host/signal.h"
#include "host/threads.h"
#include "ondo.h"
#include "util/pages.h"
#include "util/parallel.h"

extern "C" attribute_visible SEXP r_fifc_run(SEXP x) {
  if (!Rf_isReal(x)) Rf_error("x must be a numeric vector");
  const R_xlen_t length = XLENGTH(x);
  if (length < ondo::kFewestSamples) Rf_error("x too short");
  if (length > ondo::kMostSamples) Rf_error("x too long for this implementation");
  const int n = static_cast<int>(length);
  const double *samples = REAL(x);

  // The specified decomposition, with Ctrl-C checked between its steps, on
  // the threads the session's options give.
  const int threads = ondo::threads_from_options();
  auto decompose_copy = [&](ondo::Observer &observer) noexcept {
    return ondo::on_private_copy(samples, n, [&](double *f_work) {
      ondo::ThreadBudget budget(threads);
      ondo::ExactBackend exact;
      return ondo::extract_imfs(f_work, n,
                                ondo::specified_options(ondo::kImfLimit), exact,
                                &observer, MaxMin);
    });
  };
  auto run = [&]() noexcept {
    ondo::InterruptOnly observer;
    return ondo::watched_by(observer, decompose_copy);
  };
  auto lay_out = [&](ImfNode head, int count, SEXP unwind_token) {
    return ondo::chain_to_result(samples, n, head, count, unwind_token);
  };
  SEXP result = ondo::run_for_r(run, lay_out, "ONDO: allocation failed (f_work)");
  ondo::return_free_heap_pages();
  return result;
}
