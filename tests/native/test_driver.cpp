#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "extrema/maxmins.h"
#include "extrema/turns.h"
#include "fif/driver.h"
#include "fif/driver_steps.h"
#include "fif/exact_backend.h"
#include "fif/options.h"
#include "fif/imf_chain.h"
#include "harness/alloc_probe.h"
#include "host/entry.h"
#include "ondo.h"

namespace {

constexpr ondo::Options kSpecified = ondo::specified_options(0);

constexpr double kPi = 3.141592653589793;

// A fast tone, a slow one and a slower swell: the first IMF is extracted
// with a short mask, the later ones with masks long enough (half-length 20
// and more) for the residual to be smoothed before its extrema are counted.
std::vector<double> test_signal() {
  std::vector<double> x(240);
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double t = static_cast<double>(i);
    x[i] = std::sin(2 * kPi * t / 7) + 2 * std::sin(2 * kPi * t / 60) +
           0.5 * std::cos(2 * kPi * t / 240) + 0.25;
  }
  return x;
}

double l1_norm(const std::vector<double> &x) {
  double sum = 0.0;
  for (double v : x) sum += std::fabs(v);
  return sum;
}

bool all_zero(const ImfNode &r) {
  return r.mask_length == 0 && r.min_index == 0 && r.min_value == 0 &&
         r.iterations == 0 && r.next == nullptr && r.values == nullptr;
}

bool maxmin_empty() { return MaxMin.positions == nullptr && MaxMin.count == 0; }

// The records of a chain, head first, as copies.
std::vector<ImfNode> walk(const ImfNode &head) {
  std::vector<ImfNode> out{head};
  for (const ImfNode *r = head.next; r; r = r->next) out.push_back(*r);
  return out;
}

std::vector<double> values_of(const ImfNode &r, std::size_t n) {
  return std::vector<double>(r.values, r.values + n);
}

// One call of the driver; the chain is released when this goes.
struct Decomposed {
  Decomposed(std::vector<double> signal, int limit) : x(std::move(signal)) {
    count = limit;
    head = FIF_v2_1(x.data(), static_cast<int>(x.size()), &count);
  }
  ~Decomposed() { ondo::release_chain(head); }
  Decomposed(const Decomposed &) = delete;
  Decomposed &operator=(const Decomposed &) = delete;

  std::vector<double> x;  // what the driver left of the working signal
  int count = 0;
  ImfNode head{};
};

// ---------------------------------------------------------------------------
// Mask half-length

TEST(DriverHalfLength, RuleRoundsOnePointSixTimesTheWholeQuotient) {
  struct Case {
    int d, e;
    double L;
  };
  const std::vector<Case> cases = {
      {100, 9, 32},  // q = 20
      {100, 10, 29}, // q = 18, 28.8
      {10, 9, 3},    // q = 2, 3.2
      {3, 1, 5},     // q = 3, 4.8
      {5, 1, 8},     // q = 5, exactly 8
      {5, 10, 0},    // q = 0: as many extrema as samples and more
      // 2d does not fit a signed 32-bit integer; the operands are unsigned.
      {1500000000, 0, 4800000000.0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(ondo::rule_half_length(c.d, c.e, 1.6), c.L) << c.d << ", " << c.e;
}

TEST(DriverHalfLength, GrowsByTenPercentRoundedUpWhenTheRuleWouldNotLengthen) {
  EXPECT_EQ(ondo::grown_half_length(10, 1.1), 11);
  EXPECT_EQ(ondo::grown_half_length(20, 1.1), 22);
  EXPECT_EQ(ondo::grown_half_length(32, 1.1), 36);
  EXPECT_EQ(ondo::grown_half_length(50, 1.1), 56);  // 1.1 * 50 is just above 55
  EXPECT_EQ(ondo::grown_half_length(1, 1.1), 2);
  EXPECT_EQ(ondo::grown_half_length(0, 1.1), 0);

  // d = 100 and e = 9 give 32; a rule that then gives 30 (d = 100, e = 10
  // gives 29) or exactly 32 grows the previous 32 to 36; a longer one wins.
  EXPECT_EQ(ondo::mask_half_length(100, 9, 0, 0, kSpecified), 32);
  EXPECT_EQ(ondo::mask_half_length(100, 10, 1, 32, kSpecified), 36);
  EXPECT_EQ(ondo::mask_half_length(100, 9, 1, 32, kSpecified), 36);
  EXPECT_EQ(ondo::mask_half_length(100, 9, 1, 31, kSpecified), 32);
  // The first IMF takes the rule as it is, even 0.
  EXPECT_EQ(ondo::mask_half_length(5, 10, 0, 50, kSpecified), 0);
}

TEST(DriverHalfLength, ImfLimitCoversEveryHalfLengthThatFitsThirtyTwoBits) {
  // The slowest growth: 0 for the first IMF, 1 for the second, then each
  // grown from the one before.  The last IMF the limit allows still fits in
  // 32 bits; one more would not.
  double L = 1;
  for (int imf = 3; imf <= ondo::kImfLimit; ++imf) L = ondo::grown_half_length(L, 1.1);
  EXPECT_LE(L, INT_MAX);
  EXPECT_GT(ondo::grown_half_length(L, 1.1), INT_MAX);
}

// ---------------------------------------------------------------------------
// Compacted copies and the residual smoothing

TEST(DriverCompaction, KeepsOnlySamplesAboveTheThreshold) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<double> x = {1e-11, 2.0, -1e-11, 1.0000001e-11, nan,
                                 0.0,   -3.0, -1.0000001e-11};
  std::vector<double> c(x.size());
  const int d = ondo::gather_significant(x.data(), static_cast<int>(x.size()), c.data());
  ASSERT_EQ(d, 4);
  EXPECT_EQ(std::vector<double>(c.begin(), c.begin() + d),
            (std::vector<double>{2.0, 1.0000001e-11, -3.0, -1.0000001e-11}));
}

// A long signal is gathered in pieces side by side; stretches of
// insignificant samples, some longer than a piece, lie across their borders.
TEST(DriverCompaction, GathersALongSignalAsOneScanWould) {
  const std::size_t n = 1200001;
  std::vector<double> x;
  unsigned long state = 777;
  auto next = [&state] {
    state = state * 6364136223846793005UL + 1442695040888963407UL;
    return state >> 33;
  };
  while (x.size() < n) {
    const bool quiet = next() % 4 == 0;
    const std::size_t run = next() % 8 == 0 ? 30000 : 1 + next() % 100;
    for (std::size_t i = 0; i < run; ++i)
      x.push_back(quiet ? 1e-12 : static_cast<double>(next() % 1000) + 1.0);
  }
  x.resize(n);
  std::vector<double> expected;
  for (double v : x)
    if (std::fabs(v) > ondo::kSignificance) expected.push_back(v);
  std::vector<double> c(n, -1.0);
  const int d = ondo::gather_significant(x.data(), static_cast<int>(n), c.data());
  ASSERT_EQ(static_cast<std::size_t>(d), expected.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), c.begin()));
  EXPECT_EQ(c[d], -1.0);  // nothing written past the gathered samples
}

TEST(DriverCompaction, ShortCopiesWrapPeriodically) {
  std::vector<double> c(3 + ondo::kWrappedSamples, 0.0);
  c[0] = 1, c[1] = 2, c[2] = 3;
  ondo::wrap_start(c.data(), 3);
  EXPECT_EQ(c, (std::vector<double>{1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1}));

  std::vector<double> one(1 + ondo::kWrappedSamples, 0.0);
  one[0] = 5;
  ondo::wrap_start(one.data(), 1);
  EXPECT_EQ(one, std::vector<double>(11, 5.0));
}

TEST(DriverSmoothing, MeansOverTheStatedWindows) {
  // On a ramp every window's mean is the middle of the window: i - 0.5 up
  // to the last middle window (which reaches 5 back and 4 ahead), i + 0.5
  // for the four shrinking windows at the end, which all end at c[d+9].
  for (int d : {1, 2, 7}) {
    std::vector<double> c(d + 10), s(d + 10);
    for (int j = 0; j < d + 10; ++j) c[j] = j;
    ondo::smooth_residual(c.data(), d, s.data());
    EXPECT_EQ(s[0], 0.0);
    for (int i = 1; i <= d + 4; ++i) EXPECT_EQ(s[i], i - 0.5) << "d=" << d << " i=" << i;
    for (int i = d + 5; i <= d + 8; ++i) EXPECT_EQ(s[i], i + 0.5) << "d=" << d << " i=" << i;
    EXPECT_EQ(s[d + 9], d + 9);
  }
}

TEST(DriverSmoothing, DividesBySixAndTenButMultipliesByHalves) {
  // d = 1: window sums of 7 for s[3] (c0..c5) and s[7] (c10 down to c5),
  // 3 for the middle window s[5] (c0..c9).  7/6 and 3/10 differ from the
  // products with the rounded reciprocals.
  const std::vector<double> c = {1, 1, 1, 1, 1, 2, -1, -1, -1, -1, 9};
  std::vector<double> s(11);
  ondo::smooth_residual(c.data(), 1, s.data());
  ASSERT_NE(7.0 / 6.0, 7.0 * (1.0 / 6.0));
  ASSERT_NE(3.0 / 10.0, 3.0 * 0.1);
  EXPECT_EQ(s[3], 7.0 / 6.0);
  EXPECT_EQ(s[5], 3.0 / 10.0);
  EXPECT_EQ(s[7], 7.0 / 6.0);
}

TEST(DriverSmoothing, SumsTheLastWindowsFromTheEndDownwards) {
  // s[6] for d = 1 is (c10 + c9 + ... + c3) / 8.  Downwards, 2^53 + 1 + 1
  // rounds back to 2^53 twice; upwards the ones add up to 2 first.
  const double big = 9007199254740992.0;  // 2^53
  std::vector<double> c(11, 0.0);
  c[8] = 1, c[9] = 1, c[10] = big;
  std::vector<double> s(11);
  ondo::smooth_residual(c.data(), 1, s.data());
  EXPECT_EQ(s[6], big * 0.125);
  EXPECT_NE(s[6], (1.0 + 1.0 + big) * 0.125);
}

TEST(DriverSmoothing, MiddleWindowsSumUpwardsBitForBitAtEveryLength) {
  // Values spread over many magnitudes, so that any other order of the ten
  // additions would round differently somewhere.
  for (int d : {1, 2, 3, 4, 5, 6, 7, 8, 9, 1001}) {
    std::vector<double> c(d + 10), s(d + 10);
    for (int j = 0; j < d + 10; ++j)
      c[j] = std::ldexp(std::sin(1.7 * j + 0.3), (j * 7) % 61 - 30);
    ondo::smooth_residual(c.data(), d, s.data());
    for (int i = 5; i <= d + 4; ++i) {
      double sum = 0.0;
      for (int j = i - 5; j <= i + 4; ++j) sum += c[j];
      EXPECT_EQ(std::memcmp(&s[i], &(sum /= 10.0), sizeof sum), 0) << "d=" << d << " i=" << i;
    }
  }
}

TEST(DriverSmoothing, WrappedInPlaceIsTheSmoothingOfTheWrappedCopy) {
  // Lengths at the smallest it takes and around the threads' stretches.
  for (int d : {19, 20, 23, 1001, 70001}) {
    std::vector<double> x(d), c(d + 10), in_place(d + 10), copied(d + 10);
    for (int j = 0; j < d; ++j) x[j] = std::ldexp(std::sin(1.7 * j + 0.3), (j * 7) % 61 - 30);
    std::copy(x.begin(), x.end(), c.begin());
    ondo::wrap_start(c.data(), d);
    ondo::smooth_residual(c.data(), d, copied.data());
    ondo::smooth_wrapped(x.data(), d, in_place.data());
    EXPECT_EQ(std::memcmp(in_place.data(), copied.data(), copied.size() * sizeof(double)), 0)
        << "d=" << d;
  }
}

// A slow tone with a small alternation on top: the alternation gives an
// extremum at every sample unless the residual is smoothed first.
std::vector<double> tone_with_alternation(int n) {
  std::vector<double> x(n);
  for (int i = 0; i < n; ++i)
    x[i] = 1.5 + std::sin(2 * kPi * i / n) + ((i % 2) ? 0.01 : -0.01);
  return x;
}

int detector_count(std::vector<double> c) {
  MaxMinList list = ondo::find_extrema(c.data(), static_cast<unsigned>(c.size()),
                                       ondo::kSignificance);
  std::free(list.positions);
  return list.count;
}

TEST(DriverRecount, SmoothsFromHalfLengthTwentyOn) {
  const int n = 100;
  const auto x = tone_with_alternation(n);
  std::vector<double> c(x.begin(), x.end());
  c.resize(n + 10);
  ondo::wrap_start(c.data(), n);
  std::vector<double> s(n + 10);
  ondo::smooth_residual(c.data(), n, s.data());
  const int raw = detector_count(c), smoothed = detector_count(s);
  ASSERT_GT(raw, smoothed);

  int d = 0;
  EXPECT_EQ(ondo::count_residual_extrema(x.data(), n, 19, d, &MaxMin), raw);
  EXPECT_EQ(d, n);
  EXPECT_EQ(MaxMin.count, raw);
  EXPECT_EQ(ondo::count_residual_extrema(x.data(), n, 20, d, &MaxMin), smoothed);
  EXPECT_EQ(MaxMin.count, smoothed);
  ondo::clear_extrema(MaxMin);
}

// ---------------------------------------------------------------------------
// Early exits

TEST(DriverEarlyExit, ReturnsAnAllZeroHeadWithCountZero) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char *what;
    std::vector<double> x;
    int n;
    bool x_untouched;
  };
  const std::vector<Case> cases = {
      {"n = 0", {1, 2, 3}, 0, true},
      {"n < 0", {1, 2, 3}, -4, true},
      {"all zero", std::vector<double>(50, 0.0), 50, true},
      {"NaN", {1, 2, nan, 3, 1, 2, 3}, 7, false},
      {"infinity", {1, -2, 3, inf, 1, 2, 3}, 7, false},
  };
  const auto signal = test_signal();
  for (const Case &c : cases) {
    alloc_probe::FailureScope scope;
    // A list left in MaxMin is released on entry.
    MaxMin = Maxmins_v3_8(signal.data(), static_cast<unsigned>(signal.size()), 1e-11);
    ASSERT_GT(MaxMin.count, 0);
    std::vector<double> x = c.x;
    int count = 5;
    const ImfNode head = FIF_v2_1(x.data(), c.n, &count);
    EXPECT_EQ(count, 0) << c.what;
    EXPECT_TRUE(all_zero(head)) << c.what;
    EXPECT_TRUE(maxmin_empty()) << c.what;
    EXPECT_EQ(alloc_probe::live_blocks(), 0u) << c.what;
    if (c.x_untouched) EXPECT_EQ(std::memcmp(x.data(), c.x.data(), x.size() * 8), 0) << c.what;
  }
}

TEST(DriverEarlyExit, NullArgumentsTouchNothing) {
  std::vector<double> x = test_signal();
  const std::vector<double> before = x;
  const ImfNode head = FIF_v2_1(x.data(), static_cast<int>(x.size()), nullptr);
  EXPECT_TRUE(all_zero(head));
  EXPECT_EQ(x, before);
  int count = 3;
  EXPECT_TRUE(all_zero(FIF_v2_1(nullptr, 10, &count)));
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(maxmin_empty());
}

TEST(DriverEarlyExit, LimitOfZeroOrLessReturnsTheWholeSignal) {
  const auto input = test_signal();
  const double norm = l1_norm(input);
  for (int limit : {0, -1}) {
    Decomposed run(input, limit);
    EXPECT_EQ(run.count, 0);
    ASSERT_NE(run.head.values, nullptr);
    EXPECT_EQ(run.head.next, nullptr);
    EXPECT_EQ(run.head.mask_length, 0);
    EXPECT_EQ(run.head.iterations, 0);
    for (std::size_t i = 0; i < input.size(); ++i) {
      EXPECT_EQ(run.x[i], input[i] / norm);
      EXPECT_EQ(run.head.values[i], (input[i] / norm) * norm);
    }
    EXPECT_TRUE(maxmin_empty());
  }
}

TEST(DriverEarlyExit, AtMostThreeExtremaLeaveTheSignalWhole) {
  // One period of a tone that never crosses the threshold: a maximum and a
  // minimum.
  std::vector<double> input(64);
  for (int i = 0; i < 64; ++i) input[i] = 2 + std::sin(2 * kPi * i / 64);
  Decomposed run(input, ondo::kImfLimit);
  EXPECT_EQ(run.count, 0);
  ASSERT_NE(run.head.values, nullptr);
  EXPECT_EQ(run.head.next, nullptr);
  for (std::size_t i = 0; i < input.size(); ++i)
    EXPECT_NEAR(run.head.values[i], input[i], 1e-14);
}

// ---------------------------------------------------------------------------
// Whole decompositions

TEST(DriverDecomposition, ImfsAndRemainderAddUpToTheInput) {
  const auto input = test_signal();
  const std::size_t n = input.size();
  Decomposed run(input, ondo::kImfLimit);
  ASSERT_GE(run.count, 2);
  EXPECT_TRUE(maxmin_empty());
  const auto records = walk(run.head);
  ASSERT_EQ(records.size(), static_cast<std::size_t>(run.count) + 1);

  double previous_L = -1;
  for (int k = 0; k < run.count; ++k) {
    const ImfNode &r = records[k];
    EXPECT_NE(r.values, nullptr);
    EXPECT_NE(r.next, nullptr);
    EXPECT_GT(r.mask_length, previous_L);
    EXPECT_EQ(r.mask_length, std::round(r.mask_length));
    EXPECT_GE(r.iterations, 1);
    EXPECT_LE(r.iterations, 200);
    previous_L = r.mask_length;
  }
  EXPECT_GE(records[run.count - 1].mask_length, 20);  // the smoothing was used

  const ImfNode &remainder = records[run.count];
  ASSERT_NE(remainder.values, nullptr);
  EXPECT_EQ(remainder.mask_length, 0);
  EXPECT_EQ(remainder.min_index, 0);
  EXPECT_EQ(remainder.min_value, 0);
  EXPECT_EQ(remainder.iterations, 0);

  const double norm = l1_norm(input);
  for (std::size_t i = 0; i < n; ++i) {
    double sum = 0.0;
    for (const ImfNode &r : records) sum += r.values[i];
    EXPECT_NEAR(sum, input[i], 1e-12 * norm) << i;
    EXPECT_EQ(remainder.values[i], run.x[i] * norm);
  }
}

TEST(DriverDecomposition, RecordsKeepOnlyTheStretchAskedFor) {
  const std::vector<double> signal = test_signal();
  const int n = static_cast<int>(signal.size());
  const Decomposed whole(signal, ondo::kImfLimit);
  const auto want = walk(whole.head);
  struct Case {
    int first, length;
    bool inside;
  } cases[] = {{30, 100, true}, {0, n, true}, {n - 1, 1, true},
               {n - 10, 11, false}, {-1, 5, false}};
  for (const Case c : cases) {
    std::vector<double> x = signal;
    ondo::Options options = ondo::specified_options(ondo::kImfLimit);
    options.kept_first = c.first;
    options.kept_length = c.length;
    ondo::ExactBackend exact;
    MaxMinList extrema{nullptr, 0};
    ondo::Decomposition d =
        ondo::extract_imfs(x.data(), n, options, exact, nullptr, extrema);
    const auto got = walk(d.head);
    ASSERT_EQ(d.count, whole.count);
    ASSERT_EQ(got.size(), want.size());
    // Outside the signal the options are ignored: every sample is kept.
    const int first = c.inside ? c.first : 0, length = c.inside ? c.length : n;
    for (std::size_t k = 0; k < got.size(); ++k) {
      ASSERT_NE(got[k].values, nullptr);
      EXPECT_EQ(values_of(got[k], length),
                std::vector<double>(want[k].values + first, want[k].values + first + length))
          << "record " << k << ", from " << c.first;
      EXPECT_EQ(got[k].iterations, want[k].iterations);
    }
    ondo::release_chain(d.head);
  }
}

// With settled_turns, the driver stops before the IMF that would follow a
// residual with that few turns on the kept stretch: its records are the
// whole decomposition's first ones, ending with that residual.
TEST(DriverDecomposition, StopsOnceTheResidualHasSettledOnTheKeptStretch) {
  // Two tones on a slope, which leaves a residual rising through the
  // stretch once they are out.
  std::vector<double> signal(240);
  for (std::size_t i = 0; i < signal.size(); ++i) {
    const double t = static_cast<double>(i);
    signal[i] = std::sin(2 * kPi * t / 7) + 2 * std::sin(2 * kPi * t / 60) + 0.05 * t;
  }
  const int n = static_cast<int>(signal.size());
  const Decomposed whole(signal, ondo::kImfLimit);
  const auto want = walk(whole.head);
  const int first = 40, length = 120;
  for (int turns : {3, 12, 40}) {
    // The residuals of the whole decomposition, until one has settled.
    std::vector<double> residual = signal;
    int settled_at = 0;
    while (!ondo::turns_at_most(residual.data() + first, length, turns)) {
      ASSERT_LT(settled_at, whole.count) << turns;
      for (int i = 0; i < n; ++i) residual[i] -= want[settled_at].values[i];
      ++settled_at;
    }
    ASSERT_LT(settled_at, whole.count) << turns;

    std::vector<double> x = signal;
    ondo::Options options = ondo::specified_options(ondo::kImfLimit);
    options.kept_first = first;
    options.kept_length = length;
    options.settled_turns = turns;
    ondo::ExactBackend exact;
    MaxMinList extrema{nullptr, 0};
    ondo::Decomposition d =
        ondo::extract_imfs(x.data(), n, options, exact, nullptr, extrema);
    const auto got = walk(d.head);
    EXPECT_EQ(d.count, settled_at) << turns;
    ASSERT_EQ(got.size(), static_cast<std::size_t>(settled_at) + 1) << turns;
    for (int k = 0; k < settled_at; ++k)
      EXPECT_EQ(values_of(got[k], length),
                std::vector<double>(want[k].values + first, want[k].values + first + length))
          << "record " << k;
    ASSERT_NE(got.back().values, nullptr);
    for (int i = 0; i < length; ++i)
      EXPECT_NEAR(got.back().values[i], residual[first + i], 1e-12 * l1_norm(signal));
    ondo::release_chain(d.head);
  }
}

TEST(DriverDecomposition, TheLimitEndsWithARemainderAfterTheRecount) {
  const auto input = test_signal();
  Decomposed full(input, ondo::kImfLimit);
  Decomposed one(input, 1);
  EXPECT_EQ(one.count, 1);
  const auto records = walk(one.head);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(values_of(records[0], input.size()), values_of(full.head, input.size()));
  ASSERT_NE(records[1].values, nullptr);
  EXPECT_EQ(records[1].next, nullptr);
}

TEST(DriverDecomposition, AResidualWithoutSignificantSamplesEndsWithAnEmptyRecord) {
  // More extrema than samples gives a half-length of 0: a one-sample mask
  // takes the whole signal as the IMF and nothing significant is left.  The
  // count and the empty terminal record are the same whether or not that
  // IMF reaches the limit.
  const std::vector<double> input = {1, -1, 1, -1};
  for (int limit : {1, 5}) {
    Decomposed run(input, limit);
    EXPECT_EQ(run.count, 1) << limit;
    const auto records = walk(run.head);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].mask_length, 0);
    ASSERT_NE(records[0].values, nullptr);
    for (std::size_t i = 0; i < input.size(); ++i)
      EXPECT_NEAR(records[0].values[i], input[i], 1e-12);
    EXPECT_TRUE(all_zero(records[1]));
    EXPECT_TRUE(maxmin_empty());
  }
}

// A record of a tone in noise, continued on both sides by the tone alone,
// fading: an extension that carries the tone on but not the noise.
std::vector<double> tone_in_noise_extended(int before, int length, int after) {
  std::vector<double> x(static_cast<std::size_t>(before + length + after));
  unsigned int state = 12345u;
  for (int i = 0; i < static_cast<int>(x.size()); ++i) {
    const double tone = std::sin(2 * kPi * i / 13.0);
    const int outside = i < before ? before - i : i - (before + length - 1);
    if (outside > 0) {
      const int span = i < before ? before : after;
      x[i] = tone * 0.5 * (1 + std::cos(kPi * outside / (span + 1)));
    } else {
      state = state * 1103515245u + 12345u;
      x[i] = tone + 0.6 * (static_cast<double>(state >> 8) / 16777216.0 - 0.5);
    }
  }
  return x;
}

ondo::Options octave_options(int before, int length) {
  ondo::Options options = ondo::specified_options(ondo::kImfLimit);
  options.growth_factor = 1.3;
  options.max_iterations = 20;  // keeps the allocation-failure runs short
  options.kept_first = before;
  options.kept_length = length;
  options.settled_turns = 3;
  options.rule_over_all = true;
  options.octave_trials = true;
  return options;
}

// Octave trials keep twice the previous mask for the noise, which the
// extension does not carry, and take the rule's for the tone, which it
// does; with every allocation failure the records before it are the full
// run's and nothing is left behind.
TEST(DriverDecomposition, OctaveTrialsKeepOctavesForNoiseAndTheRuleForTheTone) {
  const int before = 60, length = 160, after = 60;
  const std::vector<double> signal = tone_in_noise_extended(before, length, after);
  const int n = static_cast<int>(signal.size());
  const ondo::Options options = octave_options(before, length);
  auto run = [&](std::vector<double> &x) {
    ondo::ExactBackend exact;
    MaxMinList extrema{nullptr, 0};
    return ondo::extract_imfs(x.data(), n, options, exact, nullptr, extrema);
  };
  std::vector<double> x = signal;
  ondo::Decomposition full = run(x);
  const auto records = walk(full.head);
  ASSERT_GE(full.count, 3);
  bool octave_kept = false, rule_taken = false;
  for (int k = 1; k < full.count; ++k) {
    const bool octave = records[k].mask_length == std::ceil(2 * records[k - 1].mask_length);
    octave_kept = octave_kept || octave;
    rule_taken = rule_taken || !octave;
  }
  EXPECT_TRUE(octave_kept);
  EXPECT_TRUE(rule_taken);

  const long failures = alloc_probe::for_each_allocation_failure([&](alloc_probe::FailureScope &) {
    std::vector<double> y = signal;
    ondo::Decomposition d = run(y);
    const auto got = walk(d.head);
    EXPECT_LE(d.count, full.count);
    for (int k = 0; k < d.count; ++k) {
      EXPECT_EQ(got[k].mask_length, records[k].mask_length) << k;
      ASSERT_NE(got[k].values, nullptr) << k;
      EXPECT_EQ(values_of(got[k], length), values_of(records[k], length)) << k;
    }
    ondo::release_chain(d.head);
    EXPECT_EQ(alloc_probe::live_blocks(), 0u);
  });
  EXPECT_GT(failures, 10);
  ondo::release_chain(full.head);
}

// ---------------------------------------------------------------------------
// Allocation failures

// How a failing run ended, told apart by what it left.
enum class Ending {
  SetUp,             // count 0, head all zero, x only normalised
  EmptyRecord,       // count k >= 1, record k all zero, x reduced k times
  EmptyRecordLast,   // the same after the full run's last IMF
  MaskLengthOnly,    // record k has its mask half-length, nothing else
  SpectrumFloorSet,  // ... and the spectrum floor: the inverse transform failed
  AllButValues,      // record k complete but for values; x reduced k times
  AllButValuesAfterReduction,  // the same, x reduced k + 1 times
};

const char *name(Ending e) {
  switch (e) {
    case Ending::SetUp: return "set-up";
    case Ending::EmptyRecord: return "empty record";
    case Ending::EmptyRecordLast: return "empty record after the last IMF";
    case Ending::MaskLengthOnly: return "mask length only";
    case Ending::SpectrumFloorSet: return "spectrum floor set";
    case Ending::AllButValues: return "all but values";
    case Ending::AllButValuesAfterReduction: return "all but values, x reduced";
  }
  return "?";
}

// How many of the full run's IMFs have been taken out of the working
// signal x (compared in the input's units), or -1 when none fits.
int reductions(const std::vector<double> &x, const std::vector<double> &input,
               const std::vector<std::vector<double>> &imfs, double norm) {
  std::vector<double> expected = input;
  for (std::size_t taken = 0;; ++taken) {
    bool fits = true;
    for (std::size_t i = 0; i < x.size() && fits; ++i)
      fits = std::fabs(x[i] * norm - expected[i]) <= 1e-10 * norm;
    if (fits) return static_cast<int>(taken);
    if (taken == imfs.size()) return -1;
    for (std::size_t i = 0; i < x.size(); ++i) expected[i] -= imfs[taken][i];
  }
}

TEST(DriverFailures, EveryAllocationFailureLeavesTheStatedChain) {
  const auto input = test_signal();
  const std::size_t n = input.size();
  const double norm = l1_norm(input);
  Decomposed full(input, ondo::kImfLimit);
  const auto full_records = walk(full.head);
  ASSERT_GE(full.count, 2);
  ASSERT_NE(full_records[full.count].values, nullptr);  // a normal end
  std::vector<std::vector<double>> full_imfs;
  for (int k = 0; k < full.count; ++k) full_imfs.push_back(values_of(full_records[k], n));

  std::set<Ending> seen;
  long failing = 0;  // the allocation that fails in this run
  const long failures = alloc_probe::for_each_allocation_failure([&](alloc_probe::FailureScope &scope) {
    std::vector<double> x = input;
    int count = ondo::kImfLimit;
    ImfNode head = FIF_v2_1(x.data(), static_cast<int>(n), &count);
    EXPECT_TRUE(maxmin_empty());
    const auto records = walk(head);
    const std::string at = "failing allocation " + std::to_string(failing++);
    ASSERT_EQ(records.size(), static_cast<std::size_t>(count) + 1) << at;
    ASSERT_LE(count, full.count) << at;

    // The IMFs before the failure are those of the full run, bit for bit.
    for (int k = 0; k < count; ++k) {
      const ImfNode &r = records[k], &f = full_records[k];
      EXPECT_EQ(r.mask_length, f.mask_length) << at;
      EXPECT_EQ(r.min_index, f.min_index) << at;
      EXPECT_EQ(r.min_value, f.min_value) << at;
      EXPECT_EQ(r.iterations, f.iterations) << at;
      ASSERT_NE(r.values, nullptr) << at;
      EXPECT_EQ(values_of(r, n), full_imfs[k]) << at;
    }

    const ImfNode &t = records[count];
    const int reduced = reductions(x, input, full_imfs, norm);
    const bool absorbed = !scope.fired() || (count == full.count && t.values != nullptr);
    if (!absorbed) {
      EXPECT_EQ(t.values, nullptr) << at;
      EXPECT_EQ(t.next, nullptr) << at;
      const ImfNode &f = full_records[count];
      if (all_zero(t)) {
        EXPECT_EQ(reduced, count) << at;
        seen.insert(count == 0 ? Ending::SetUp
                    : count == full.count ? Ending::EmptyRecordLast
                                          : Ending::EmptyRecord);
      } else {
        ASSERT_LT(count, full.count) << at;
        EXPECT_EQ(t.mask_length, f.mask_length) << at;
        if (t.iterations != 0) {
          EXPECT_EQ(t.min_index, f.min_index) << at;
          EXPECT_EQ(t.min_value, f.min_value) << at;
          EXPECT_EQ(t.iterations, f.iterations) << at;
          EXPECT_TRUE(reduced == count || reduced == count + 1) << at;
          seen.insert(reduced == count ? Ending::AllButValues
                                       : Ending::AllButValuesAfterReduction);
        } else if (t.min_value != 0) {
          EXPECT_EQ(t.min_index, f.min_index) << at;
          EXPECT_EQ(t.min_value, f.min_value) << at;
          EXPECT_EQ(reduced, count) << at;
          seen.insert(Ending::SpectrumFloorSet);
        } else {
          EXPECT_EQ(t.min_index, 0) << at;
          EXPECT_EQ(reduced, count) << at;
          seen.insert(Ending::MaskLengthOnly);
        }
      }
    }
    ondo::release_chain(head);
    EXPECT_EQ(alloc_probe::live_blocks(), 0u) << at;
  });
  EXPECT_GT(failures, 10);
  for (Ending e : {Ending::SetUp, Ending::EmptyRecord, Ending::EmptyRecordLast,
                   Ending::MaskLengthOnly, Ending::SpectrumFloorSet,
                   Ending::AllButValues, Ending::AllButValuesAfterReduction})
    EXPECT_TRUE(seen.count(e)) << name(e);
}

}  // namespace
