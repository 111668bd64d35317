// Ctrl-C for long decompositions called from R.  The observer asks R, at
// most every tenth of a second and always on the calling thread, whether
// the user has interrupted; R's check runs inside R_ToplevelExec so that its
// long jump stops there instead of crossing the driver's C++ frames.  Once
// the driver has returned and everything is released, the caller raises the
// interrupt with raise_interrupt().
#ifndef ONDO_HOST_INTERRUPT_H
#define ONDO_HOST_INTERRUPT_H

#include <chrono>

#include "fif/options.h"

namespace ondo {

class InterruptObserver : public Observer {
 public:
  bool keep_going() noexcept override;
  void imf_done(const ImfDone &) noexcept override {}
  bool interrupted() const noexcept { return interrupted_; }

 protected:
  ~InterruptObserver() = default;

 private:
  bool interrupted_ = false;
  std::chrono::steady_clock::time_point last_check_ =
      std::chrono::steady_clock::now();
};

// An InterruptObserver that is nothing more.
class InterruptOnly final : public InterruptObserver {};

// Raises R's interrupt condition, as Ctrl-C at the console does.  Does not
// return; call it with no C++ object alive that needs its destructor.
[[noreturn]] void raise_interrupt();

}  // namespace ondo

#endif
