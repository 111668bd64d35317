// An observer that says stop at its `stop_at`-th question (from 0; -1
// never) and counts the questions and the IMFs reported.
#ifndef ONDO_TEST_SCRIPTED_OBSERVER_H
#define ONDO_TEST_SCRIPTED_OBSERVER_H

#include "fif/options.h"

class ScriptedObserver final : public ondo::Observer {
 public:
  explicit ScriptedObserver(long stop_at) : stop_at_(stop_at) {}
  bool keep_going() noexcept override { return asked_++ != stop_at_; }
  void imf_done(const ondo::ImfDone &done) noexcept override {
    imfs_reported_ = done.imfs;
    last_done_ = done;
  }
  long asked() const { return asked_; }
  int imfs_reported() const { return imfs_reported_; }
  const ondo::ImfDone &last_done() const { return last_done_; }

 private:
  long stop_at_;
  long asked_ = 0;
  int imfs_reported_ = 0;
  ondo::ImfDone last_done_{};
};

#endif
