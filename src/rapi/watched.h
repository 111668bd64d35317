// A decomposition run for fif()'s routines, watched by the observer they
// give it: one that reports progress to R when the controls carry a
// function to report to, else one that only watches for Ctrl-C.  The
// observer lives and goes inside run_watched(), which returns before the
// caller can raise an R error.
#ifndef ONDO_RAPI_WATCHED_H
#define ONDO_RAPI_WATCHED_H

#include <Rinternals.h>

#include "fif/driver.h"
#include "host/interrupt.h"
#include "rapi/progress.h"

namespace ondo {

struct Outcome {
  Decomposition decomposition;
  bool interrupted;
};

// decompose(observer) with the observer `report` asks for: a progress
// observer when it is an R function, else one for Ctrl-C alone.
template <class Decompose>
Outcome run_watched(SEXP report, const Decompose &decompose) noexcept {
  Outcome out{};
  if (Rf_isFunction(report)) {
    ProgressObserver observer(report);
    out.decomposition = decompose(observer);
    out.interrupted = observer.interrupted();
  } else {
    InterruptOnly observer;
    out.decomposition = decompose(observer);
    out.interrupted = observer.interrupted();
  }
  return out;
}

}  // namespace ondo

#endif
