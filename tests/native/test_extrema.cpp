#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "extrema/maxmins.h"
#include "extrema/turns.h"
#include "harness/alloc_probe.h"
#include "ondo.h"

namespace {

constexpr double kTol = 1e-11;

// Takes ownership of a returned list and gives its positions as a vector.
std::vector<int> take(MaxMinList list) {
  std::vector<int> out;
  if (list.positions) out.assign(list.positions, list.positions + list.count);
  std::free(list.positions);
  return out;
}

std::vector<int> positions_of(const std::vector<double> &x, double tol = kTol) {
  const MaxMinList list =
      Maxmins_v3_8(x.data(), static_cast<unsigned int>(x.size()), tol);
  EXPECT_EQ(list.positions == nullptr, list.count == 0);
  return take(list);
}

struct Case {
  std::string what;
  std::vector<double> x;
  std::vector<int> expected;
  double tol = kTol;
};

// Each case's positions, and their number from the counting scan.
void expect_cases(const std::vector<Case> &cases) {
  for (const auto &c : cases) {
    EXPECT_EQ(positions_of(c.x, c.tol), c.expected) << c.what;
    EXPECT_EQ(ondo::find_extrema_count(c.x.data(), static_cast<unsigned int>(c.x.size()), c.tol),
              static_cast<int>(c.expected.size()))
        << c.what;
  }
}

TEST(Extrema, SharpTurnsAndThePeriodicEnd) {
  expect_cases({
      {"minimum at the last sample is reported as 0",
       {1, 2, 3, 2, 1, 2, 3, 2, 1}, {0, 2, 4, 6}},
      {"three samples", {1, 2, 1}, {0, 1}},
      {"alternating", {1, 2, 1, 2, 1, 2, 1}, {0, 1, 2, 3, 4, 5}},
      {"two equal samples: one period of one point", {2, 2}, {0}},
      {"two samples rising", {1, 2}, {}},
      {"near-level step then a clear rise is no turn",
       {1, 1 - 5e-12, 10, 1}, {2}},
  });
}

TEST(Extrema, RunsWithinTheToleranceGiveTheirMiddle) {
  expect_cases({
      {"top of three near-level samples",
       {0.5, 1, 2, 2.0000000000002, 2.0000000000004, 1, 0.5}, {0, 3}},
      {"upward step through a near-level stretch",
       {1, 2, 2.0000000000002, 2.0000000000004, 3, 4}, {0}},
      {"run wrapping from the end into the start",
       {5.00000000000001, 5.00000000000002, 3, 1, 3, 5, 5.00000000000001},
       {0, 3}},
      {"wider tolerance makes a gentle top a run",
       {0.5, 1, 2, 2.1, 2.2, 1, 0.5}, {0, 3}, 0.2},
      {"the same top is a sharp turn at the default tolerance",
       {0.5, 1, 2, 2.1, 2.2, 1, 0.5}, {0, 4}},
  });
}

TEST(Extrema, ExactlyEqualRunsAreCountedFromTheirLastStep) {
  expect_cases({
      {"top of three equal samples", {0.5, 1, 2, 2, 2, 1, 0.5}, {0, 5}},
      {"top of two equal samples", {1, 2, 8, 8, 2, 1}, {0, 3}},
      {"top of four equal samples", {1, 2, 8, 8, 8, 8, 2, 1}, {0, 6}},
      {"equal stretch on an upward slope is reported",
       {1, 2, 2, 2, 3, 4}, {0, 4}},
      {"duplicates stay in the list", {3, 3, 3, 1, 2, 3, 3}, {3, 3}},
      {"equal run wrapping from the end into the start",
       {5, 5, 3, 1, 3, 5, 5}, {2, 3}},
  });
}

TEST(Extrema, LevelZeroAndNaNSamples) {
  const double nan = std::nan("");
  expect_cases({
      {"constant positive", std::vector<double>(6, 2.0), {2}},
      {"constant negative", std::vector<double>(6, -2.0), {2}},
      {"constant of seven", std::vector<double>(7, 3.0), {2}},
      {"constant of eight", std::vector<double>(8, 3.0), {3}},
      {"all zero", std::vector<double>(6, 0.0), {}},
      {"a zero sample", {1, 0, 1, 2, 1}, {1, 3}},
      {"a NaN sample", {1, 2, nan, 2, 1, 2, 1}, {0, 4, 5}},
  });
}

TEST(Extrema, WhollyLevelInputReadsNothingBeyondItsSamples) {
  // A sample after the input equal to the rest would keep the run open and
  // give no extremum; the finder must use 0.0 there instead.
  const std::vector<double> buffer = {2, 2, 2, 2, 2, 2, 2};
  EXPECT_EQ(take(Maxmins_v3_8(buffer.data(), 6, kTol)), std::vector<int>{2});
  EXPECT_EQ(take(ondo::find_extrema(buffer.data(), 6, kTol)),
            std::vector<int>{2});
  EXPECT_EQ(ondo::find_extrema_count(buffer.data(), 6, kTol), 1);
}

// Long signals rounded to a few levels, so that runs of equal and of
// near-level samples, wrapping runs and zeros are everywhere: the counting
// scan finds as many positions as the listing one.
TEST(Extrema, CountingScanCountsWhatTheListingScanLists) {
  std::uint64_t state = 7;
  for (int levels : {2, 3, 7, 1000}) {
    for (unsigned int n : {2u, 3u, 11u, 997u, 20000u, 300001u}) {
      std::vector<double> x(n);
      for (double &v : x) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        v = static_cast<double>((state >> 33) % levels) - levels / 2;
        if (levels == 1000) v *= 1 + 1e-12 * static_cast<double>(state >> 60);
      }
      const MaxMinList list = ondo::find_extrema(x.data(), n, kTol);
      const int listed = list.count;
      std::free(list.positions);
      EXPECT_EQ(ondo::find_extrema_count(x.data(), n, kTol), listed)
          << "levels=" << levels << " n=" << n;
    }
  }
  EXPECT_EQ(ondo::find_extrema_count(nullptr, 1, kTol), 0);
}

// A long signal is counted in stretches side by side.  Slopes and plateaus
// longer than a stretch carry the direction the scan enters with through
// it, so the stretches' counts only add up when each knows it.
TEST(Extrema, CountingScanCarriesTheDirectionAcrossLongSlopesAndPlateaus) {
  std::uint64_t state = 11;
  auto next = [&state] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return state >> 33;
  };
  std::vector<double> x;
  double level = 1.0;
  while (x.size() < 1000000) {
    const std::uint64_t kind = next() % 4;
    const std::size_t run = 1 + next() % (kind == 3 ? 3000 : 60000);
    for (std::size_t i = 0; i < run; ++i) {
      if (kind == 0) level += 1.0;                    // a long rise
      else if (kind == 1) level -= 1.0;               // a long fall
      else if (kind == 3) level += static_cast<double>(next() % 5) - 2.0;
      x.push_back(level);                             // kind 2: a plateau
    }
  }
  // A peak, a fall of slopes over several stretches, a jump down followed
  // by a step within the tolerance (still a slope, the jump being more than
  // the sample), and a rise.  The step is a level run whose entry sets no
  // direction, so leaving it rising is judged by the direction the peak set
  // stretches before: no minimum.
  x.push_back(1e5 - 10.0);
  for (double v = 1e5; v >= 1000.0; v -= 1.0) x.push_back(v);
  x.push_back(-1500.0);
  x.push_back(-1500.0 - 5e-9);
  for (int i = 1; i <= 1000; ++i) x.push_back(-1500.0 - 5e-9 + i);
  const unsigned int n = static_cast<unsigned int>(x.size());
  const MaxMinList list = ondo::find_extrema(x.data(), n, kTol);
  const int listed = list.count;
  std::free(list.positions);
  ASSERT_GT(listed, 100);
  EXPECT_EQ(ondo::find_extrema_count(x.data(), n, kTol), listed);
}

TEST(Extrema, UnusableArgumentsAllocateNothing) {
  const double x[2] = {1, 2};
  const unsigned int too_many[] = {0x80000000u, UINT_MAX};
  alloc_probe::FailureScope probe;
  for (const MaxMinList list :
       {Maxmins_v3_8(nullptr, 5, kTol), Maxmins_v3_8(x, 0, kTol),
        Maxmins_v3_8(x, 1, kTol), Maxmins_v3_8(x, too_many[0], kTol),
        Maxmins_v3_8(x, too_many[1], kTol)}) {
    EXPECT_EQ(list.positions, nullptr);
    EXPECT_EQ(list.count, 0);
  }
  EXPECT_EQ(probe.calls(), 0);
}

TEST(Extrema, EveryFailedAllocationGivesTheEmptyListAndLeavesNothing) {
  struct Sweep {
    std::vector<double> x;
    std::vector<int> expected;
    long allocations;  // lists and start differences, X and E, result
  };
  const std::vector<Sweep> sweeps = {
      {{1, 2, 3, 2, 1, 2, 3, 2, 1}, {0, 2, 4, 6}, 6},
      {std::vector<double>(5, 2.0), {1}, 6},
      {std::vector<double>(5, 0.0), {}, 5},
  };
  for (const auto &s : sweeps) {
    std::vector<int> full_run;
    const long calls = alloc_probe::for_each_allocation_failure(
        [&](alloc_probe::FailureScope &scope) {
          const MaxMinList list = Maxmins_v3_8(
              s.x.data(), static_cast<unsigned int>(s.x.size()), kTol);
          if (scope.fired()) {
            EXPECT_EQ(list.positions, nullptr);
            EXPECT_EQ(list.count, 0);
            EXPECT_EQ(alloc_probe::live_blocks(), 0u);
          }
          full_run = take(list);
          EXPECT_EQ(alloc_probe::live_blocks(), 0u);
        });
    EXPECT_EQ(calls, s.allocations);
    EXPECT_EQ(full_run, s.expected);
  }
}

TEST(Extrema, CompOrdersWithoutOverflow) {
  const int lo = INT_MIN, hi = INT_MAX, zero = 0;
  EXPECT_EQ(comp(&lo, &hi), -1);
  EXPECT_EQ(comp(&hi, &lo), 1);
  EXPECT_EQ(comp(&hi, &hi), 0);
  EXPECT_EQ(comp(&zero, &lo), 1);

  int values[] = {hi, 3, lo, -1, 0, hi, lo};
  std::qsort(values, 7, sizeof(int), comp);
  EXPECT_EQ(std::vector<int>(values, values + 7),
            (std::vector<int>{lo, lo, -1, 0, 3, hi, hi}));
}

TEST(Extrema, MaxMinStartsEmpty) {
  EXPECT_EQ(MaxMin.positions, nullptr);
  EXPECT_EQ(MaxMin.count, 0);
}

TEST(Turns, CountChangesOfSignBetweenNonZeroSteps) {
  struct Case {
    std::vector<double> v;
    int extrema;
  };
  const std::vector<Case> cases = {
      {{}, 0},
      {{1}, 0},
      {{1, 2}, 0},
      {{1, 2, 3, 4}, 0},
      {{1, 3, 2}, 1},
      {{1, 3, 3, 3, 2}, 1},     // a level top counts once
      {{1, 3, 3, 4, 2}, 1},     // a level step on the way up is no extremum
      {{2, 2, 2, 2}, 0},
      {{0, 1, 0, 1, 0, 1}, 4},
      {{5, 5, 1, 1, 5, 5}, 1},
  };
  for (const Case &c : cases) {
    const int n = static_cast<int>(c.v.size());
    EXPECT_TRUE(ondo::turns_at_most(c.v.data(), n, c.extrema)) << testing::PrintToString(c.v);
    if (c.extrema > 0)
      EXPECT_FALSE(ondo::turns_at_most(c.v.data(), n, c.extrema - 1))
          << testing::PrintToString(c.v);
  }
}

// The turns of v[0..n-1] counted step by step.
int turns_one_by_one(const std::vector<double> &v, std::size_t n) {
  int count = 0, last_sign = 0;
  for (std::size_t i = 1; i < n; ++i) {
    const int sign = (v[i] > v[i - 1]) - (v[i] < v[i - 1]);
    if (sign == 0) continue;
    count += last_sign != 0 && sign != last_sign;
    last_sign = sign;
  }
  return count;
}

// A long series with runs of level steps, some of tens of thousands.
TEST(Turns, CountALongSeriesWithLongLevelRuns) {
  std::vector<double> v;
  unsigned long state = 12345;
  auto next = [&state] {
    state = state * 6364136223846793005UL + 1442695040888963407UL;
    return state >> 33;
  };
  double level = 0.0;
  while (v.size() < 1200001) {
    const bool long_run = next() % 32 == 0;
    const std::size_t run = long_run ? 20000 + next() % 40000 : 1 + next() % 200;
    for (std::size_t i = 0; i < run; ++i) {
      if (!long_run) level += static_cast<double>(next() % 7) - 3.0;
      v.push_back(level);
    }
  }
  for (std::size_t n : {std::size_t{1200001}, std::size_t{700001}, std::size_t{100001}}) {
    const int expected = turns_one_by_one(v, n);
    ASSERT_GT(expected, 100) << n;
    EXPECT_TRUE(ondo::turns_at_most(v.data(), static_cast<int>(n), expected)) << n;
    EXPECT_FALSE(ondo::turns_at_most(v.data(), static_cast<int>(n), expected - 1)) << n;
  }
}

}  // namespace
