// Progress of a decomposition, reported to R: after each IMF the observer
// calls an R function with how far the decomposition has come (the IMFs so
// far, the last mask half-length, the extrema left and the signal's
// length); R turns that into a progress bar.  The call is made on the
// calling thread inside R_ToplevelExec, so no long jump crosses the
// driver's frames; a report that fails is left at that.
#ifndef ONDO_RAPI_PROGRESS_H
#define ONDO_RAPI_PROGRESS_H

#include <Rinternals.h>

#include "host/interrupt.h"

namespace ondo {

class ProgressObserver final : public InterruptObserver {
 public:
  // `report` is an R function of (imfs, mask_length, extrema, length),
  // kept protected by the caller.
  explicit ProgressObserver(SEXP report) noexcept : report_(report) {}
  void imf_done(const ImfDone &done) noexcept override;

 private:
  SEXP report_;
};

}  // namespace ondo

#endif
