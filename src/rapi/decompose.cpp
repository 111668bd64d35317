// fif()'s native half.  R has checked the signal and the controls; this
// reads them, decomposes a private copy with the chosen controls and
// engine, shows progress, stops on Ctrl-C and returns the driver's chain as
// R's list.
//
// R's errors longjmp past C++ destructors: every object with a destructor
// lives in decompose_copy(), which returns before anything can raise an
// error.
#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "fftw/fft_backend.h"
#include "fif/driver.h"
#include "fif/exact_backend.h"
#include "fif/imf_chain.h"
#include "host/interrupt.h"
#include "host/result.h"
#include "rapi/progress.h"
#include "rapi/routines.h"

namespace ondo {
namespace {

SEXP control(SEXP controls, const char *name) {
  SEXP names = Rf_getAttrib(controls, R_NamesSymbol);
  for (R_xlen_t i = 0; i < XLENGTH(controls); ++i)
    if (std::strcmp(CHAR(STRING_ELT(names, i)), name) == 0)
      return VECTOR_ELT(controls, i);
  Rf_error("ONDO: control `%s` is missing", name);
}

double real_control(SEXP controls, const char *name) {
  SEXP value = control(controls, name);
  if (!Rf_isReal(value) || XLENGTH(value) != 1)
    Rf_error("ONDO: control `%s` must be one double", name);
  return REAL(value)[0];
}

int int_control(SEXP controls, const char *name) {
  SEXP value = control(controls, name);
  if (!Rf_isInteger(value) || XLENGTH(value) != 1 ||
      INTEGER(value)[0] == NA_INTEGER)
    Rf_error("ONDO: control `%s` must be one integer", name);
  return INTEGER(value)[0];
}

Options options_from(SEXP controls) {
  if (!Rf_isNewList(controls)) Rf_error("ONDO: controls must be a list");
  Options options = specified_options(kImfLimit);
  options.max_imfs = int_control(controls, "max_imfs");
  options.tolerance = real_control(controls, "tolerance");
  options.max_iterations = int_control(controls, "max_iterations");
  options.mask_factor = real_control(controls, "mask_factor");
  options.growth_factor = real_control(controls, "growth_factor");
  if (options.max_imfs < 0 || options.max_imfs > kImfLimit ||
      !(options.tolerance >= 0) || options.max_iterations < 1 ||
      !(options.mask_factor > 0) || !std::isfinite(options.mask_factor) ||
      !(options.growth_factor > 1) || !std::isfinite(options.growth_factor))
    Rf_error("ONDO: a control is out of range");
  return options;
}

enum class Engine { kFft, kExact };

Engine engine_from(SEXP controls) {
  SEXP value = control(controls, "engine");
  if (Rf_isString(value) && XLENGTH(value) == 1) {
    const char *name = CHAR(STRING_ELT(value, 0));
    if (std::strcmp(name, "fft") == 0) return Engine::kFft;
    if (std::strcmp(name, "exact") == 0) return Engine::kExact;
  }
  Rf_error("ONDO: control `engine` must be \"fft\" or \"exact\"");
}

struct Outcome {
  Decomposition decomposition;
  bool interrupted;
};

// Decomposes a copy of x with the engine's backend, reporting to
// `observer`.  f_work is the caller's buffer of n doubles, overwritten.
template <class Watcher>
Outcome decompose_copy(double *f_work, int n, const Options &options,
                       Engine engine, Watcher &observer) noexcept {
  MaxMinList extrema{nullptr, 0};
  Outcome out{};
  if (engine == Engine::kFft) {
    FftBackend fft;
    out.decomposition = decompose(f_work, n, options, fft, &observer, extrema);
  } else {
    ExactBackend exact;
    out.decomposition = decompose(f_work, n, options, exact, &observer, extrema);
  }
  out.interrupted = observer.interrupted();
  return out;
}

}  // namespace
}  // namespace ondo

extern "C" SEXP ondo_decompose(SEXP x, SEXP controls) {
  if (!Rf_isReal(x) || XLENGTH(x) < 2 || XLENGTH(x) > INT_MAX)
    Rf_error("ONDO: x must be a double vector of 2 to 2^31 - 1 samples");
  const ondo::Options options = ondo::options_from(controls);
  const ondo::Engine engine = ondo::engine_from(controls);
  const bool progress = Rf_asLogical(ondo::control(controls, "progress")) == TRUE;
  const int n = static_cast<int>(XLENGTH(x));
  const double *samples = REAL(x);

  // Made before the chain exists, so that no R allocation can strand it.
  SEXP unwind_token = Rf_protect(R_MakeUnwindCont());
  SEXP bar = Rf_protect(progress ? ondo::new_progress_bar() : R_NilValue);
  const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(double);
  double *f_work = static_cast<double *>(std::malloc(bytes));
  if (!f_work) Rf_error("ONDO: cannot allocate a copy of %d samples", n);
  std::memcpy(f_work, samples, bytes);

  ondo::Outcome out;
  if (progress) {
    ondo::ProgressObserver observer(bar);
    out = ondo::decompose_copy(f_work, n, options, engine, observer);
    observer.done();
  } else {
    ondo::InterruptOnly observer;
    out = ondo::decompose_copy(f_work, n, options, engine, observer);
  }
  std::free(f_work);
  if (out.interrupted) {
    ondo::release_chain(out.decomposition.head);
    Rf_unprotect(2);
    ondo::raise_interrupt();
  }
  SEXP result =
      ondo::chain_to_result(samples, n, out.decomposition.head,
                            out.decomposition.count, unwind_token, true);
  Rf_unprotect(2);
  return result;
}
