// A cli progress bar for a decomposition: one tick per IMF with the IMF
// number and the elapsed time, shown once the call has run for two seconds.
// Every R call is made on the calling thread inside R_ToplevelExec, so no
// long jump crosses the driver's frames; a bar that cannot be updated is
// left alone.
#ifndef ONDO_RAPI_PROGRESS_H
#define ONDO_RAPI_PROGRESS_H

#include <Rinternals.h>

#include "host/interrupt.h"

namespace ondo {

class ProgressObserver final : public InterruptObserver {
 public:
  // `bar` comes from new_progress_bar() and stays protected by the caller.
  explicit ProgressObserver(SEXP bar) noexcept : bar_(bar) {}
  void imf_done(int k) noexcept override;
  // Terminates the bar; call once the driver has returned.
  void done() noexcept;

 private:
  SEXP bar_;
};

// A new cli progress bar of unknown length; the caller protects it.
SEXP new_progress_bar();

}  // namespace ondo

#endif
