// Stopping a decomposition at each of its observer's questions in turn.
#ifndef ONDO_TEST_STOPS_H
#define ONDO_TEST_STOPS_H

#include <gtest/gtest.h>

#include "harness/alloc_probe.h"
#include "harness/scripted_observer.h"

// Runs run(&observer) with an observer that stops at question 0, then 1,
// and so on, until a run asks fewer questions than that; hands the result
// of every stopped run to stopped(result).  No run may leave a block
// allocated.
template <class Run, class Stopped>
void for_each_stop(const Run &run, const Stopped &stopped) {
  for (long stop_at = 0;; ++stop_at) {
    SCOPED_TRACE(testing::Message() << "stop at question " << stop_at);
    ScriptedObserver observer(stop_at);
    decltype(run(&observer)) result;
    {
      alloc_probe::FailureScope probe;
      result = run(&observer);
      EXPECT_EQ(alloc_probe::live_blocks(), 0u);
    }
    if (observer.asked() <= stop_at) return;
    stopped(result);
  }
}

#endif
