/*
 * Checks piecewise linear interpolation through interp_linear, which returns a heap array that its
 * caller frees. The tests of values go through interpolate, which copies that array into a vector
 * and frees it. Those of refusals and failed allocation call interp_linear directly, because they
 * look at the raw pointer or at the error raised through R. Unusable abscissas raise that error,
 * while a failed allocation gives a null pointer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "harness/alloc_probe.h"
#include "harness/r_session.h"
#include "ondo.h"

namespace {

// For calls that succeed: the result is read without a null check. y holds m values per abscissa,
// and the result m per evaluation point.
std::vector<double> interpolate(int m, const std::vector<double> &t,
                                const std::vector<double> &y,
                                const std::vector<double> &at) {
  double *r = interp_linear(m, static_cast<int>(t.size()), t.data(), y.data(),
                            static_cast<int>(at.size()), at.data());
  std::vector<double> out(r, r + m * at.size());
  std::free(r);
  return out;
}

TEST(InterpLinear, PlacesPointsOnTheStatedIntervals) {
  // Points outside continue the end intervals: -1 lies on the first line, 10 * -1 = -10, and 3 on
  // the last, 10 + 30 * 2 = 70.
  const std::vector<double> at = {-1, 0.5, 1, 1.5, 2, 3};
  EXPECT_EQ(interpolate(1, {0, 1, 2}, {0, 10, 40}, at),
            (std::vector<double>{-10, 5, 10, 25, 40, 70}));
}

// Points interpolated together take the intervals each would take alone:
// rising runs with steps of less and more than an interval, falls, repeats,
// abscissas hit exactly, NaN, and points beyond both ends.
TEST(InterpLinear, PointsTogetherTakeTheIntervalsTheyTakeAlone) {
  std::vector<double> t, y;
  for (int j = 0; j < 200; ++j) {
    // Interval widths grow from 1.001 to 1.397 and the last abscissa is 238.601, so sweeps from -5
    // to nearly 260 leave the data at both ends.
    t.push_back(j + 0.001 * j * j);
    y.push_back(std::sin(0.3 * j));
  }
  std::vector<double> at;
  for (double step : {0.07, 1.0, 3.3, 25.0}) {
    for (double p = -5.0; p < 260.0; p += step) at.push_back(p);
    at.push_back(t[17]);
    at.push_back(t[17]);
    at.push_back(NAN);
    at.push_back(t[3]);
  }
  const std::vector<double> together = interpolate(1, t, y, at);
  ASSERT_EQ(together.size(), at.size());
  for (std::size_t k = 0; k < at.size(); ++k) {
    const double alone = interpolate(1, t, y, {at[k]})[0];
    if (std::isnan(alone)) {
      EXPECT_TRUE(std::isnan(together[k])) << k;
    } else {
      // Exact equality, since the same interval gives the same arithmetic and a neighbouring one
      // would generally not.
      EXPECT_EQ(together[k], alone) << "point " << k << " at " << at[k];
    }
  }
}

TEST(InterpLinear, ComponentsAreColumnMajor) {
  // The data points are (1, 2) and (3, 6). At 2 the components are 1 + 2 * 2 = 5 and 2 + 4 * 2 =
  // 10, stored side by side.
  EXPECT_EQ(interpolate(2, {0, 1}, {1, 2, 3, 6}, {0.5, 2}),
            (std::vector<double>{2, 4, 5, 10}));
}

TEST(InterpLinear, NaNPointUsesTheLastInterval) {
  const auto r = interpolate(1, {0, 1, 2}, {0, 10, 40}, {NAN});
  EXPECT_TRUE(std::isnan(r[0]));
}

TEST(InterpLinear, NoEvaluationPointsStillChecksAbscissas) {
  const double t[] = {0, 1, 2}, y[] = {0, 1, 2};
  double *r = interp_linear(1, 3, t, y, 0, nullptr);
  // An empty result is still a pointer to free, which keeps it apart from a failed allocation.
  EXPECT_NE(r, nullptr);
  std::free(r);
  const double bad[] = {0, 2, 1};
  const auto out = r_session::capture([&] { interp_linear(1, 3, bad, y, 0, nullptr); });
  EXPECT_TRUE(out.raised_error);
}

struct BadData {
  std::vector<double> t;
  std::string detail;
};

TEST(InterpLinear, UnusableAbscissasAreReportedThroughR) {
  const std::string order =
      "  Independent variable array T_DATA is not strictly increasing.\n";
  const std::string too_few = "  At least two data points are needed (ND < 2).\n";
  const std::vector<BadData> cases = {
      {{0, 1, 1}, order}, {{0, 2, 1}, order}, {{0, NAN, 2}, order},
      {{1}, too_few},     {{}, too_few},
  };
  for (const auto &c : cases) {
    // One value more than t, so y is not empty even when t is.
    const std::vector<double> y(c.t.size() + 1, 1.0);
    const double at = 0.5;
    alloc_probe::FailureScope probe;
    const auto out = r_session::capture([&] {
      interp_linear(1, static_cast<int>(c.t.size()), c.t.data(), y.data(), 1, &at);
    });
    EXPECT_TRUE(out.raised_error);
    EXPECT_EQ(out.error_message, "ONDO: fatal error");
    EXPECT_EQ(out.error_stream, "\nINTERP_LINEAR - Fatal error\n" + c.detail);
    EXPECT_EQ(probe.calls(), 0);
  }
}

TEST(InterpLinear, FailedAllocationGivesNull) {
  const double t[] = {0, 1}, y[] = {0, 1}, at[] = {0.5};
  alloc_probe::FailureScope probe(0);
  EXPECT_EQ(interp_linear(1, 2, t, y, 1, at), nullptr);
  EXPECT_EQ(alloc_probe::live_blocks(), 0u);
}

}  // namespace
