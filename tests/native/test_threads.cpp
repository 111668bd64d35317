// Spreading work over threads must leave every bit of a decomposition as it
// is on one thread.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "fif/imf_chain.h"
#include "harness/threads.h"
#include "ondo.h"
#include "util/cores.h"
#include "util/parallel.h"

namespace {

// Every field of every record, values bit for bit.
struct ChainImage {
  int count = 0;
  // Four numbers per record, in chain order; the integers become doubles so that one bitwise
  // comparison covers them.
  std::vector<double> fields;
  std::vector<double> values;
};

// x is taken by value because the routine gets a writable pointer: each run starts from the same
// samples whatever the call does to them.
ChainImage decompose(std::vector<double> x, int threads) {
  test_threads::Count scope(threads);
  ChainImage image;
  image.count = 12;
  ImfNode head = FIF_v2_1(x.data(), static_cast<int>(x.size()), &image.count);
  // The head record is held by value and the later ones hang off it, so the walk starts at its
  // address. The values are copied out before the chain is released.
  for (const ImfNode *r = &head; r; r = r->next) {
    image.fields.insert(image.fields.end(), {r->mask_length, double(r->min_index),
                                              r->min_value, double(r->iterations)});
    if (r->values) image.values.insert(image.values.end(), r->values, r->values + x.size());
  }
  ondo::release_chain(head);
  return image;
}

bool same_bits(const std::vector<double> &a, const std::vector<double> &b) {
  // Sizes are compared first, since memcmp would otherwise read past the shorter vector. Comparing
  // bytes tells -0 from 0 and lets identical NaNs match, which == does not.
  return a.size() == b.size() &&
         std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

TEST(Threads, DecompositionIsBitIdenticalAtAnyThreadCount) {
  const int n = 400;  // long enough for the transforms and powers to use threads
  std::vector<double> x(n);
  // The first term sweeps from 0 to about 1.6 radians per sample (0.004 i) and passes the steady
  // 0.3 near i = 75, on top of a slow rise.
  for (int i = 0; i < n; ++i)
    x[i] = std::sin(0.002 * i * i) + 0.4 * std::sin(0.3 * i) + 0.001 * i;
  const ChainImage one = decompose(x, 1);
  ASSERT_GE(one.count, 2);
  for (int threads : {2, 5, 8}) {
    const ChainImage many = decompose(x, threads);
    EXPECT_EQ(many.count, one.count) << threads << " threads";
    EXPECT_TRUE(same_bits(many.fields, one.fields)) << threads << " threads";
    EXPECT_TRUE(same_bits(many.values, one.values)) << threads << " threads";
  }
}

}  // namespace

namespace {

TEST(Threads, ABudgetIsTheCountAndTheEndOfItPutsTheLastBack) {
  test_threads::Count openmp(6);
  const int unbudgeted = ondo::max_threads();
  {
    ondo::ThreadBudget outer(3);
    EXPECT_EQ(ondo::max_threads(), 3);
    {
      ondo::ThreadBudget inner(1);
      EXPECT_EQ(ondo::max_threads(), 1);
      // Even a huge amount of work gets one thread under a budget of 1.
      EXPECT_EQ(ondo::threads_for(1u << 30), 1);
    }
    EXPECT_EQ(ondo::max_threads(), 3);
  }
  EXPECT_EQ(ondo::max_threads(), unbudgeted);
  // The setter returns the budget it replaces, so this also shows that the outer scope left none
  // behind.
  EXPECT_EQ(ondo::set_thread_budget(ondo::kNoBudget), ondo::kNoBudget);
}

TEST(Threads, OnlyADefaultCountGivesWayToLoad) {
  const int online = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
  // Four times the online processors makes a cut visible: with 8 online, 32 are requested and at
  // most 8 may remain.
  const int many = 4 * online;
  EXPECT_EQ(ondo::threads_for_call(many, true, true), many) << "asked for: as it is";
  EXPECT_EQ(ondo::threads_for_call(many, false, false), many) << "not yielding";
  EXPECT_EQ(ondo::threads_for_call(0, true, true), 1);
  const int yielded = ondo::threads_for_call(many, false, true);
  EXPECT_GE(yielded, 1);
  if (ondo::runs_on_every_processor())
    EXPECT_LE(yielded, online) << "cut to the free cores";
  else
    EXPECT_EQ(yielded, many) << "confined to some processors: its own are left to it";
}

TEST(Threads, FreeCoresAreBetweenNoneAndTheOnlineProcessors) {
  // The load changes from moment to moment, so the test can pin down just the range.
  const int free = ondo::free_cores();
  EXPECT_GE(free, 0);
  EXPECT_LE(free, static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)));
}

}  // namespace
