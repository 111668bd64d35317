// r_fifc_run: checks the argument, decomposes a private copy of it and
// returns list(imfs, residual, nimf).
//
// R's errors longjmp past C++ destructors, so nothing here holds an owner
// with a destructor: C-heap blocks are plain pointers released by hand
// before any call that may raise an error.
#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>
#include <R_ext/Visibility.h>

#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "fif/driver.h"
#include "fif/exact_backend.h"
#include "fif/imf_chain.h"
#include "host/entry.h"
#include "host/interrupt.h"
#include "host/result.h"
#include "ondo.h"
#include "util/parallel.h"

extern "C" attribute_visible SEXP r_fifc_run(SEXP x) {
  if (!Rf_isReal(x)) Rf_error("x must be a numeric vector");
  const R_xlen_t length = XLENGTH(x);
  if (length < 2) Rf_error("x too short");
  if (length > INT_MAX) Rf_error("x too long for this implementation");
  const int n = static_cast<int>(length);
  const double *samples = REAL(x);

  // Made before the chain exists, so that no R allocation can strand it.
  SEXP unwind_token = Rf_protect(R_MakeUnwindCont());
  const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(double);
  double *f_work = static_cast<double *>(std::malloc(bytes));
  if (!f_work) Rf_error("ONDO: allocation failed (f_work)");
  std::memcpy(f_work, samples, bytes);

  // The specified decomposition, with Ctrl-C checked between its steps, on
  // as many of OpenMP's threads as there are free cores.
  ondo::InterruptOnly interrupt;
  ondo::Decomposition d;
  {
    ondo::ThreadBudget budget(ondo::default_threads());
    ondo::ExactBackend exact;
    d = ondo::decompose(f_work, n, ondo::specified_options(ondo::kImfLimit),
                        exact, &interrupt, MaxMin);
  }
  std::free(f_work);
  if (interrupt.interrupted()) {
    ondo::release_chain(d.head);
    Rf_unprotect(1);
    ondo::raise_interrupt();
  }

  SEXP result = ondo::chain_to_result(samples, n, d.head, d.count,
                                      unwind_token);
  Rf_unprotect(1);
  return result;
}
