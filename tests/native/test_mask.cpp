// getMask: the three ways of resampling a table, and its failures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "harness/alloc_probe.h"
#include "harness/r_session.h"
#include "mask/prefilter_table.h"
#include "ondo.h"

namespace {

using ondo::kPrefilterLength;
using ondo::prefilter_table;

// Passed to getMask unless a test gives its own: how far the sum of absolute values of an
// interpolated mask may lie from 1 before it is scaled.
constexpr double kTolerance = 1e-11;
constexpr double kTableTotal = 1.0000000001470306;
// Negative, so it can't be mistaken for a mask length: a call that fails must leave it in place.
constexpr int kUntouched = -7;

// The mask comes from getMask as a malloc block that the caller owns, so it is copied and freed
// here. A null result records a failure and gives an empty vector, which the callers' size or
// equality checks then reject before indexing it.
std::vector<double> mask_from(const double *table, int table_len, double half_length,
                              double tolerance = kTolerance) {
  int len = kUntouched;
  double *mask = getMask(table, table_len, half_length, &len, tolerance);
  EXPECT_NE(mask, nullptr) << "L = " << half_length;
  if (!mask) return {};
  std::vector<double> out(mask, mask + len);
  std::free(mask);
  return out;
}

std::vector<double> prefilter_mask(double half_length) {
  return mask_from(prefilter_table, kPrefilterLength, half_length);
}

double plain_sum(const std::vector<double> &v) {
  double s = 0.0;
  for (double x : v) s += x;
  return s;
}

// Compares representations, not values: 0.0 and -0.0 differ here although == calls them equal.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Half a unit of the last digit of a printed decimal such as "8.0862953e-05".
double half_unit_of_last_digit(const std::string &printed) {
  // For "8.0862953e-05" the mantissa has 7 decimals and the exponent is -5, so the result is 0.5 *
  // 10^(-5 - 7) = 5e-13. Without an exponent, find_first_of gives npos, substr takes the whole
  // string and the exponent counts as 0.
  const std::size_t e = printed.find_first_of("eE");
  const std::string mantissa = printed.substr(0, e);
  const int exponent = e == std::string::npos ? 0 : std::stoi(printed.substr(e + 1));
  const std::size_t point = mantissa.find('.');
  const int decimals =
      point == std::string::npos ? 0 : static_cast<int>(mantissa.size() - point - 1);
  return 0.5 * std::pow(10.0, exponent - decimals);
}

// The value agrees with a printed value to all of its printed digits.
::testing::AssertionResult matches_printed(double actual, const std::string &printed) {
  const double expected = std::strtod(printed.c_str(), nullptr);
  // The small factor keeps a value that lies right at the half unit from failing through the
  // rounding of the bound itself.
  const double allowed = half_unit_of_last_digit(printed) * (1 + 1e-9);
  if (std::fabs(actual - expected) <= allowed) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << actual << " does not print as " << printed << " (off by "
         << std::fabs(actual - expected) << ")";
}

// --- Masks of the prefilter table -----------------------------------------

struct PrintedMask {
  double half_length;
  std::vector<std::string> values;
};

TEST(GetMask, ShortPrefilterMasksMatchTheirPrintedValues) {
  // Whole half-lengths give 2L + 1 values. Fractional ones give 2 * floor(L) + 3, so 0.5 gives
  // three and 1.5 gives five, the same count as L = 2.
  const std::vector<PrintedMask> cases = {
      {0, {"1.000000000147"}},
      {1, {"0.08298574974", "0.8340285007", "0.08298574974"}},
      {2,
       {"0.003351526332", "0.203741325", "0.5858142976", "0.203741325",
        "0.003351526332"}},
      {0.5, {"0.01491425906", "0.970171482", "0.01491425906"}},
      {1.5,
       {"0.000133021364", "0.1523418724", "0.6950502125", "0.1523418724",
        "0.000133021364"}},
  };
  for (const auto &c : cases) {
    const std::vector<double> mask = prefilter_mask(c.half_length);
    // Has to stop the test on a mismatch, since the loop below indexes both vectors by the mask's
    // size.
    ASSERT_EQ(mask.size(), c.values.size()) << "L = " << c.half_length;
    for (std::size_t i = 0; i < mask.size(); ++i)
      EXPECT_TRUE(matches_printed(mask[i], c.values[i]))
          << "L = " << c.half_length << ", value " << i;
  }
}

TEST(GetMask, HalfLengthZeroIsTheTableTotalInIndexOrder) {
  // -0.0 has its sign bit set but is not below zero, so it must be accepted like 0.0 and not
  // refused as a negative half-length.
  for (double zero : {0.0, -0.0}) {
    const std::vector<double> mask = prefilter_mask(zero);
    ASSERT_EQ(mask.size(), 1u);
    // Compared exactly: this is the left-to-right sum of the table, not the compensated
    // kTableTotal, so a change in the order or manner of summing can show here.
    EXPECT_EQ(mask[0], 1.0000000001470293);
  }
}

TEST(GetMask, TheTablesOwnHalfLengthGivesTheTableItself) {
  // 2 * 12401 + 1 = 24803 is the table's own length, so each sub-interval covers exactly one entry
  // and no rounding may creep in.
  const std::vector<double> mask = prefilter_mask(12401);
  ASSERT_EQ(mask.size(), static_cast<std::size_t>(kPrefilterLength));
  for (int j = 0; j < kPrefilterLength; ++j)
    ASSERT_TRUE(same_bits(mask[j], prefilter_table[j])) << "entry " << j;
}

struct PrintedCentre {
  double half_length;
  std::size_t length;
  std::string centre;
};

TEST(GetMask, LongPrefilterMasksMatchTheirPrintedCentres) {
  // The first case lies below the table's half-length 12401 and is integrated to 2 * 12400 + 1 =
  // 24801 values. The other two lie above it and are interpolated to 2 * floor(L) - 1 values,
  // which for 12401.5 happens to be 24801 as well.
  const std::vector<PrintedCentre> cases = {
      {12400, 24801, "0.00013042412"},
      {12401.5, 24801, "0.00013040834"},
      {20000, 39999, "8.0862953e-05"},
  };
  for (const auto &c : cases) {
    const std::vector<double> mask = prefilter_mask(c.half_length);
    ASSERT_EQ(mask.size(), c.length) << "L = " << c.half_length;
    EXPECT_TRUE(matches_printed(mask[(c.length - 1) / 2], c.centre))
        << "L = " << c.half_length;
  }
}

TEST(GetMask, IntegratedMasksKeepTheTotalAndAreSymmetric) {
  // Whole values first, then fractional ones, up to just below the table's own half-length 12401,
  // beyond which masks are interpolated instead.
  for (double half : {0.0, 1.0, 2.0, 3.0, 17.0, 640.0, 5000.0, 12400.0, 0.5, 1.5,
                      2.25, 10.75, 999.999, 6000.125, 12400.5, 12400.99}) {
    const std::vector<double> mask = prefilter_mask(half);
    // A fractional half-length adds a narrow sub-interval at both ends: 2.25 gives 2 * 2 + 3 = 7
    // values, where 2 gives 5.
    const std::size_t expected_length =
        half == std::floor(half) ? 2 * static_cast<std::size_t>(half) + 1
                                 : 2 * static_cast<std::size_t>(half) + 3;
    ASSERT_EQ(mask.size(), expected_length) << "L = " << half;
    EXPECT_NEAR(plain_sum(mask), kTableTotal, 1e-14) << "L = " << half;
    for (std::size_t i = 0; i < mask.size() / 2; ++i) {
      const double mirrored = mask[mask.size() - 1 - i];
      // The two halves are integrated from different sub-interval ends and so round differently,
      // which rules out a bitwise check. The absolute part of the bound covers tail values near
      // zero, where a relative bound alone would be too strict.
      ASSERT_NEAR(mask[i], mirrored, 2e-15 + 1e-13 * mirrored)
          << "L = " << half << ", value " << i;
    }
    for (double x : mask) ASSERT_GE(x, 0.0);
  }
}

TEST(GetMask, InterpolatedMasksAreMirroredAndHaveUnitNorm) {
  for (double half : {12401.5, 12402.0, 15000.25, 20000.0, 30001.0}) {
    const std::vector<double> mask = prefilter_mask(half);
    // With L = 12401.5, k is 12401 and the mask has 24801 values: k samples from the centre
    // outwards, mirrored without repeating the centre.
    const std::size_t k = static_cast<std::size_t>(std::floor(half));
    ASSERT_EQ(mask.size(), 2 * k - 1) << "L = " << half;
    for (std::size_t i = 0; i < mask.size() / 2; ++i)
      ASSERT_TRUE(same_bits(mask[i], mask[mask.size() - 1 - i]))
          << "L = " << half << ", value " << i;
    double l1 = 0.0;
    for (double x : mask) l1 += std::fabs(x);
    EXPECT_NEAR(l1, 1.0, kTolerance) << "L = " << half;
  }
}

// --- Small tables whose masks can be worked out by hand -------------------

TEST(GetMask, ExactLengthIntegratesTheBarChartInTheStatedOrder) {
  // N = 7, L = 2: five sub-intervals of width 1.4 with ends (i * 7) / 5;
  // 3 * (7 / 5) would give a different third end.
  const double table[] = {1, 2, 3, 4, 5, 6, 7};
  // The ends are 1.4, 2.8, 4.2 and 5.6. They are formed as product first, then quotient, because
  // the comparison below is exact.
  const double a1 = (1.0 * 7) / 5, a2 = (2.0 * 7) / 5, a3 = (3.0 * 7) / 5,
               a4 = (4.0 * 7) / 5;
  // A value is the rest of the entry its sub-interval starts in, plus the whole entries inside,
  // plus the part of the entry it ends in. The third runs from 2.8 to 4.2: 0.2 * 3 + 4 + 0.2 * 5 =
  // 5.6. The five values add up to 28, the table's total. The parentheses fix the order of the
  // additions, on which the last bits depend.
  const std::vector<double> expected = {
      (0.0 + 1.0) + 2.0 * (a1 - 1.0),
      ((2.0 - a1) * 2.0 + 0.0) + 3.0 * (a2 - 2.0),
      ((3.0 - a2) * 3.0 + 4.0) + 5.0 * (a3 - 4.0),
      ((5.0 - a3) * 5.0 + 0.0) + 6.0 * (a4 - 5.0),
      ((6.0 - a4) * 6.0 + 7.0) + 0.0,
  };
  EXPECT_EQ(mask_from(table, 7, 2), expected);
}

TEST(GetMask, FractionalHasNarrowEndSubIntervals) {
  // N = 2, L = 0.5: c = 1 and the sub-intervals are [0, 0.5], [0.5, 1.5],
  // [1.5, 2].
  const double table[] = {0.25, 0.75};
  // Half of 0.25 gives 0.125, half of each entry gives 0.5, and half of 0.75 gives 0.375. These
  // are exact in binary, so equality holds without a margin.
  EXPECT_EQ(mask_from(table, 2, 0.5), (std::vector<double>{0.125, 0.5, 0.375}));
}

TEST(GetMask, SubIntervalPushedPastTheTableEndIsEmpty) {
  // With N = 13 and L just above 1, rounding puts the start of the last
  // sub-interval a little beyond 13.  The last value must stay as small as the
  // first, and the mask must still add up to the table's total.
  const std::vector<double> ones(13, 1.0);
  // The smallest double above 1 counts as fractional, so the mask has 2 * 1 + 3 = 5 values. The
  // three inner sub-intervals cover nearly the whole table, which leaves the outer two with almost
  // no width.
  const double half = std::nextafter(1.0, 2.0);
  const std::vector<double> mask = mask_from(ones.data(), 13, half);
  ASSERT_EQ(mask.size(), 5u);
  EXPECT_LT(mask[4], 1e-12);
  EXPECT_NEAR(mask[4], mask[0], 1e-14);
  EXPECT_NEAR(plain_sum(mask), 13.0, 1e-12);
}

TEST(GetMask, OneEntryTableAtHalfLengthZeroIsThatEntry) {
  const double table[] = {0.375};
  EXPECT_EQ(mask_from(table, 1, 0.0), (std::vector<double>{0.375}));
}

// N = 4 (even): knots 0 and 1 carry the densities 4 and 2 of entries 1 and 2;
// L = 4 samples the line 4 - 2t at 0, 0.375, 0.75 and 1.125, the last beyond
// the last knot.
const double kEvenTable[] = {0.01, 0.04, 0.02, 0.01};
// The four samples 4, 3.25, 2.5 and 1.75 mirrored about the first. Their sum is 4 + 2 * 7.5 = 19,
// the norm that the tests below divide by or tolerate.
const std::vector<double> kEvenMaskUnscaled = {1.75, 2.5, 3.25, 4.0, 3.25, 2.5, 1.75};

TEST(GetMask, InterpolatesTheRightHalfAsADensityAndScalesToUnitNorm) {
  std::vector<double> expected;
  // Divides by the norm instead of multiplying by 1 / 19, which could round differently and break
  // the exact comparison.
  for (double x : kEvenMaskUnscaled) expected.push_back(x / 19.0);
  EXPECT_EQ(mask_from(kEvenTable, 4, 4.0), expected);
}

TEST(GetMask, NormWithinTheToleranceIsLeftUnscaled) {
  // The norm 19 is exactly 18 away from 1, so this also pins that a distance equal to the
  // tolerance counts as within it.
  EXPECT_EQ(mask_from(kEvenTable, 4, 4.0, 18.0), kEvenMaskUnscaled);
  // Comparisons with NaN are false, so the distance can't test as greater than the tolerance; the
  // mask is expected unscaled.
  EXPECT_EQ(mask_from(kEvenTable, 4, 4.0, NAN), kEvenMaskUnscaled);
}

TEST(GetMask, SamplePointsAreAProductDividedByTheHalfLength) {
  // N = 3: densities 2 and 1 at knots 0 and 1.  L = 10 samples them at
  // (i * 1) / 10; i * (1 / 10) would differ at i = 3.
  const double table[] = {0.01, 0.02, 0.01};
  std::vector<double> half;
  for (int i = 0; i < 10; ++i) {
    const double p = (i * 1.0) / 10;
    // Linear interpolation between the knots 0 and 1, written with the same grouping as is
    // expected of getMask. At i = 3, p is 0.3 and the value is 0.7 * 2 + 0.3 * 1 = 1.7.
    half.push_back(((1.0 - p) * 2.0 + (p - 0.0) * 1.0) / 1.0);
  }
  // The huge tolerance switches scaling off, so the raw samples can be compared bit by bit in
  // value.
  const std::vector<double> mask = mask_from(table, 3, 10.0, 1e300);
  ASSERT_EQ(mask.size(), 19u);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(mask[9 + i], half[i]) << "value " << 9 + i;
    EXPECT_EQ(mask[9 - i], half[i]) << "value " << 9 - i;
  }
}

TEST(GetMask, InterpolationOfAThreeEntryTableUsesTwoKnots) {
  // Densities 2 and 1 at knots 0 and 1; L = 2 samples them at 0 and 0.5.
  // The norm 5 is just within the tolerance 4 of 1.
  const double table[] = {0.01, 0.02, 0.01};
  EXPECT_EQ(mask_from(table, 3, 2.0, 4.0), (std::vector<double>{1.5, 2.0, 1.5}));
}

// --- Failures ---------------------------------------------------------------

struct Failing {
  const char *what;
  const double *table;
  int table_len;
  double half_length;
};

TEST(GetMask, UnusableArgumentsGiveNullAndLeaveTheLengthAlone) {
  const double one[] = {1.0};
  const double two[] = {0.5, 0.5};
  const double *t = prefilter_table;
  const int n = kPrefilterLength;
  const double inf = std::numeric_limits<double>::infinity();
  // The two overflow cases sit just past the limit: 2147483648 is INT_MAX + 1, while 1073741825
  // fits an int itself but gives a length of 2147483649. The short tables fail because
  // interpolation needs two knots, which a table of three entries is the first to supply.
  const std::vector<Failing> cases = {
      {"null table", nullptr, n, 2},
      {"empty table", t, 0, 2},
      {"negative table length", t, -3, 2},
      {"L = -1", t, n, -1},
      {"L = -0.5", t, n, -0.5},
      {"L = -1e300", t, n, -1e300},
      {"L = -inf", t, n, -inf},
      {"L = -inf, short table", two, 2, -inf},
      {"L not a number", t, n, NAN},
      {"L = inf", t, n, inf},
      {"L = 1e300", t, n, 1e300},
      {"floor(L) beyond int", t, n, 2147483648.0},
      {"2K - 1 beyond int", t, n, 1073741825.0},
      {"one entry, L = 0.5", one, 1, 0.5},
      {"one entry, L = 3", one, 1, 3},
      {"two entries, L = 1", two, 2, 1},
      {"two entries, L not a number", two, 2, NAN},
  };
  for (const auto &c : cases) {
    int len = kUntouched;
    // A non-null start value shows that the null was really returned by getMask. It is compared
    // but not dereferenced.
    double *mask = reinterpret_cast<double *>(1);
    alloc_probe::FailureScope probe;
    // Run inside capture so that an R error would be recorded: these failures must be reported by
    // the null result alone.
    const auto out = r_session::capture(
        [&] { mask = getMask(c.table, c.table_len, c.half_length, &len, kTolerance); });
    EXPECT_FALSE(out.raised_error) << c.what;
    EXPECT_EQ(mask, nullptr) << c.what;
    EXPECT_EQ(len, kUntouched) << c.what;
    EXPECT_EQ(alloc_probe::live_blocks(), 0u) << c.what;
  }
}

TEST(GetMask, NullLengthPointerGivesNull) {
  // Table and half-length are usable here, so the missing length pointer is the one reason left to
  // fail.
  EXPECT_EQ(getMask(prefilter_table, kPrefilterLength, 2, nullptr, kTolerance), nullptr);
}

TEST(GetMask, ZeroNormFailsAfterTheLengthIsWritten) {
  const double zeros[5] = {};
  int len = kUntouched;
  alloc_probe::FailureScope probe;
  // L = 3 exceeds this table's half-length 2, so the zeros are interpolated. Their norm 0 is
  // outside the tolerance and can't be scaled to 1. The length 2 * 3 - 1 = 5 is written all the
  // same, so callers must judge success by the pointer and not by the length.
  EXPECT_EQ(getMask(zeros, 5, 3.0, &len, kTolerance), nullptr);
  EXPECT_EQ(len, 5);
  EXPECT_EQ(alloc_probe::live_blocks(), 0u);
}

TEST(GetMask, FailedAllocationsGiveNullAndReleaseEverything) {
  const struct {
    const double *table;
    int table_len;
    double half_length;
    // How many allocations getMask makes for this case. A change to its buffers must be followed
    // here, since the number of failing runs is compared with it.
    long allocations;
  } cases[] = {
      {kEvenTable, 4, 4.0, 5},                            // interpolating
      {prefilter_table, kPrefilterLength, 12402.0, 5},   // interpolating
      {prefilter_table, kPrefilterLength, 2.0, 1},       // exact length
      {prefilter_table, kPrefilterLength, 1.5, 1},       // fractional
  };
  for (const auto &c : cases) {
    const long failing_runs = alloc_probe::for_each_allocation_failure(
        [&](alloc_probe::FailureScope &scope) {
          int len = kUntouched;
          double *mask = getMask(c.table, c.table_len, c.half_length, &len, kTolerance);
          if (scope.fired()) {
            EXPECT_EQ(mask, nullptr) << "L = " << c.half_length;
            // Unlike the zero-norm failure, a failed allocation must leave the length alone, so
            // getMask may write it only after its last allocation has succeeded.
            EXPECT_EQ(len, kUntouched) << "L = " << c.half_length;
          } else {
            EXPECT_NE(mask, nullptr) << "L = " << c.half_length;
          }
          // free accepts null, so the failing runs pass through here too. It must precede the
          // count of live blocks, or the mask of the successful run would be counted as a leak.
          std::free(mask);
          EXPECT_EQ(alloc_probe::live_blocks(), 0u) << "L = " << c.half_length;
        });
    EXPECT_EQ(failing_runs, c.allocations) << "L = " << c.half_length;
  }
}

}  // namespace
