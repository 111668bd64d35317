#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <sched.h>
#endif

#include "util/platform.h"

namespace {

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(Platform, ProcessorsAndPageSize) {
  const int online = ondo::online_processors();
  const int allowed = ondo::affinity_processors();
  EXPECT_GE(online, 1);
  EXPECT_GE(allowed, 1);
  EXPECT_LE(allowed, online);
  const std::size_t page = ondo::page_bytes();
  EXPECT_GE(page, 4096u);
  EXPECT_EQ(page & (page - 1), 0u) << page << " is not a power of two";
}

#if defined(__linux__)
// The affinity read is this thread's: pinned to one processor, it is one.
TEST(Platform, AffinityFollowsARestrictedMask) {
  cpu_set_t before;
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  int first = 0;
  while (!CPU_ISSET(first, &before)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const int allowed = ondo::affinity_processors();
  ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
  EXPECT_EQ(allowed, 1);
}
#endif

// The block cache reuses a block only when it knows the block's size: 0
// here would make it stop reusing blocks without a word.
TEST(Platform, MallocBlockBytesCoverWhatWasAsked) {
  EXPECT_EQ(ondo::malloc_block_bytes(nullptr), 0u);
  for (std::size_t bytes : {std::size_t{1}, std::size_t{1000}, std::size_t{1} << 20}) {
    void *p = std::malloc(bytes);
    ASSERT_NE(p, nullptr);
    EXPECT_GE(ondo::malloc_block_bytes(p), bytes) << bytes << " bytes";
    std::free(p);
  }
}

// One call for both where the system has it, two elsewhere: the same bits,
// over the angles the direct transforms form (up to 2 pi n at n = 2^16).
TEST(Platform, SineAndCosineAreSinAndCosBitForBit) {
  for (double angle : {0.0, -0.0, 1e-300, 0.5, -1.0, 3.141592653589793, 6.283185307179586,
                       100.25, -12345.678, 411774.9, 2.5e6, 1e22}) {
    // Read at run time, so that the compiler folds none of the three.
    volatile double at_run_time = angle;
    angle = at_run_time;
    double s = 0.0, c = 0.0;
    ondo::sine_and_cosine(angle, &s, &c);
    EXPECT_TRUE(same_bits(s, std::sin(angle))) << "sin " << angle;
    EXPECT_TRUE(same_bits(c, std::cos(angle))) << "cos " << angle;
  }
}

}  // namespace
