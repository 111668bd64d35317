// A decomposition run for fif()'s routines, watched by the observer they
// give it: one that reports progress to R when the controls carry a
// function to report to, else one that only watches for Ctrl-C.  The
// observer lives and goes inside run_watched(), which returns before the
// caller can raise an R error.
#ifndef ONDO_RAPI_WATCHED_H
#define ONDO_RAPI_WATCHED_H

#include <Rinternals.h>

#include "host/interrupt.h"
#include "host/run.h"
#include "rapi/progress.h"

namespace ondo {

// run(observer) (an Outcome) with the observer `report` asks for: a
// progress observer when it is an R function, else one for Ctrl-C alone.
template <class Run>
Outcome run_watched(SEXP report, const Run &run) noexcept {
  if (Rf_isFunction(report)) {
    ProgressObserver observer(report);
    return watched_by(observer, run);
  }
  InterruptOnly observer;
  return watched_by(observer, run);
}

}  // namespace ondo

#endif
