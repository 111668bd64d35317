// fif()'s native half.  R has checked the signal and the controls; this
// reads them, decomposes a private copy with the chosen controls and
// engine, shows progress, stops on Ctrl-C and returns the driver's chain as
// R's list, cut to the record window.
//
// R's errors longjmp past C++ destructors: every object with a destructor
// lives in run_watched(), which returns before anything can raise an
// error.
#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "fif/imf_chain.h"
#include "host/interrupt.h"
#include "rapi/controls.h"
#include "rapi/engines.h"
#include "rapi/record_window.h"
#include "rapi/routines.h"
#include "rapi/watched.h"

extern "C" SEXP ondo_decompose(SEXP x, SEXP controls, SEXP window) {
  if (!Rf_isReal(x) || XLENGTH(x) < 2 || XLENGTH(x) > INT_MAX)
    Rf_error("ONDO: x must be a double vector of 2 to 2^31 - 1 samples");
  ondo::Options options = ondo::options_from(controls);
  const ondo::Engine engine = ondo::engine_from(controls);
  // An R function to report progress to after each IMF, or FALSE.
  SEXP report = ondo::control(controls, "progress");
  const int n = static_cast<int>(XLENGTH(x));
  const ondo::RecordWindow record = ondo::record_window_from(window, n, "window");
  ondo::keep_window(options, record, n);
  const double *samples = REAL(x);

  // Made before the chain exists, so that no R allocation can strand it.
  SEXP unwind_token = Rf_protect(R_MakeUnwindCont());
  const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(double);
  double *f_work = static_cast<double *>(std::malloc(bytes));
  if (!f_work) Rf_error("ONDO: cannot allocate a copy of %d samples", n);
  std::memcpy(f_work, samples, bytes);

  ondo::Outcome out = ondo::run_watched(report, [&](ondo::Observer &observer) {
    return ondo::decompose_with_engine(f_work, n, options, engine, observer);
  });
  std::free(f_work);
  if (out.interrupted) {
    ondo::release_chain(out.decomposition.head);
    Rf_unprotect(1);
    ondo::raise_interrupt();
  }
  SEXP result = ondo::chain_to_record_window(samples, n, record,
                                             out.decomposition.head,
                                             out.decomposition.count,
                                             unwind_token);
  Rf_unprotect(1);
  return result;
}
