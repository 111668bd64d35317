// The worker threads: every task of a loop runs once, whatever the threads,
// loops started inside a task run where they are, a caller that waits is
// told so, and callers on several threads at once each finish their loops.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "util/parallel.h"
#include "util/thread_pool.h"

namespace {

TEST(ThreadPool, EveryTaskRunsOnceAtAnyThreadCount) {
  for (int threads : {1, 2, 3, 8, 32}) {
    for (int count : {0, 1, 2, 7, 64, 1000}) {
      std::vector<std::atomic<int>> runs(static_cast<std::size_t>(count));
      ondo::for_each_task(count, threads, [&runs](int i) { ++runs[static_cast<std::size_t>(i)]; });
      for (int i = 0; i < count; ++i)
        ASSERT_EQ(runs[static_cast<std::size_t>(i)].load(), 1)
            << "task " << i << " of " << count << " on " << threads << " threads";
    }
  }
}

TEST(ThreadPool, ALoopInsideATaskRunsOnItsOwnThread) {
  std::atomic<int> inner_elsewhere{0};
  std::atomic<int> inner_runs{0};
  ondo::for_each_task(16, 4, [&](int) {
    EXPECT_TRUE(ondo::inside_task());
    EXPECT_EQ(ondo::max_threads(), 1);
    const std::thread::id here = std::this_thread::get_id();
    ondo::for_each_task(8, 4, [&](int) {
      ++inner_runs;
      if (std::this_thread::get_id() != here) ++inner_elsewhere;
    });
  });
  EXPECT_EQ(inner_runs.load(), 16 * 8);
  EXPECT_EQ(inner_elsewhere.load(), 0);
  EXPECT_FALSE(ondo::inside_task());
}

TEST(ThreadPool, TheCallerIsToldWhileItWaitsForAnotherThreadsTask) {
  std::atomic<int> waits{0};
  std::atomic<bool> worker_ran{false};
  ondo::for_each_task(2, 2, [&](int) {
    if (ondo::on_calling_thread()) return;
    worker_ran = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
  }, [&waits] { ++waits; });
  // A worker may not start before the caller has taken both tasks; only
  // when one did must the caller have waited, asking every 20 ms or so.
  if (worker_ran) {
    EXPECT_GE(waits.load(), 2);
  }
}

TEST(ThreadPool, CallersOnSeveralThreadsEachFinishTheirLoops) {
  constexpr int kCallers = 4;
  constexpr int kLoops = 200;
  std::vector<long> sums(kCallers, 0);
  std::vector<std::thread> callers;
  for (int c = 0; c < kCallers; ++c) {
    callers.emplace_back([c, &sums] {
      for (int loop = 0; loop < kLoops; ++loop) {
        std::vector<long> parts(50, 0);
        ondo::for_each_task(50, 4, [&parts](int i) { parts[static_cast<std::size_t>(i)] = i; });
        for (long p : parts) sums[static_cast<std::size_t>(c)] += p;
      }
    });
  }
  for (std::thread &t : callers) t.join();
  for (long s : sums) EXPECT_EQ(s, kLoops * (49L * 50 / 2));
}

}  // namespace
