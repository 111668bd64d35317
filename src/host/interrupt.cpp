#define R_NO_REMAP
#include "host/interrupt.h"

#include <R.h>
#include <Rinternals.h>
#include <Rinterface.h>

namespace ondo {
namespace {

constexpr std::chrono::milliseconds kCheckInterval{100};

void check_user_interrupt(void *) { R_CheckUserInterrupt(); }

}  // namespace

bool InterruptObserver::keep_going() noexcept {
  if (interrupted_) return false;
  const auto now = std::chrono::steady_clock::now();
  if (now - last_check_ < kCheckInterval) return true;
  last_check_ = now;
  interrupted_ = !R_ToplevelExec(check_user_interrupt, nullptr);
  return !interrupted_;
}

void raise_interrupt() {
  Rf_onintr();
  // Interrupts can be suspended; then the condition waits for R to resume
  // them, and the call ends with an error of its own instead.
  Rf_error("interrupted");
}

}  // namespace ondo
