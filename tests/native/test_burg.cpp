// ondo_burg: Burg's autoregressive models of every order, and nothing left
// allocated on any path.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#define R_NO_REMAP
#include <Rinternals.h>

#include "analysis/burg.h"
#include "harness/alloc_probe.h"
#include "harness/r_session.h"
#include "harness/threads.h"
#include "rapi/routines.h"

namespace {

using r_session::element;
using r_session::r_value;

std::vector<double> doubles_of(SEXP x) {
  return std::vector<double>(REAL(x), REAL(x) + XLENGTH(x));
}

// For order one, twice the sum of the 7 neighbour products is -56 and the sum of their squares is
// 56, a ratio of -1. The variance starts at the mean square, 4, and becomes 4 * (1 - 1) = 0.
// Orders 2 and 3 then have no error left to fit, and must give zeros rather than divide 0 by 0.
TEST(Burg, AnAlternatingSignalIsPredictedExactlyByOrderOne) {
  // x[t] = -x[t-1]: reflection coefficient -1, no error left, and the
  // higher orders add nothing.
  SEXP x = r_value("rep(c(2, -2), 4)");
  SEXP order_max = r_value("3L");
  alloc_probe::FailureScope scope;
  r_session::Returned call = r_session::call([&] { return ondo_burg(x, order_max); });
  ASSERT_FALSE(call.outcome.raised_error) << call.outcome.error_message;
  EXPECT_EQ(alloc_probe::live_blocks(), 0u);
  // The order runs fastest in this 3 by 3 matrix: the first three values are the lag-one
  // coefficient of orders 1, 2 and 3, the other six the coefficients of lags 2 and 3.
  EXPECT_EQ(doubles_of(element(call.result, "coefficients")),
            (std::vector<double>{-1, -1, -1, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(doubles_of(element(call.result, "variance")), (std::vector<double>{4, 0, 0, 0}));
  for (SEXP s : {call.result, x, order_max}) R_ReleaseObject(s);
}

TEST(Burg, TheModelsAreTheSameBitsAtAnyThreadCount) {
  // Long enough for the sums to go in several pieces on several threads.
  const int n = 100003;
  const int order_max = 12;
  std::vector<double> x(n);
  for (int t = 0; t < n; ++t)
    x[t] = std::sin(0.05 * t) + 0.3 * std::sin(1.7 * t + 0.2 * std::sin(0.001 * t));
  auto models = [&](int threads) {
    test_threads::Count scope(threads);
    // One buffer holds both outputs: 12 * 12 = 144 coefficients, then 13 variances, for orders 0
    // to 12.
    std::vector<double> fitted(order_max * order_max + order_max + 1);
    EXPECT_TRUE(ondo::burg_models(x.data(), n, order_max, fitted.data(),
                                  fitted.data() + order_max * order_max));
    return fitted;
  };
  // The run on one thread is the reference. 100003 samples divide evenly by none of 2, 3 and 8.
  const std::vector<double> one = models(1);
  for (int threads : {2, 3, 8}) EXPECT_EQ(models(threads), one) << threads;
}

TEST(Burg, RefusesBadArgumentsAndReportsScratchThatCannotBeAllocated) {
  // 1:10 is refused for its type, being an integer vector, and a single number for its length. The
  // highest order is one less than the number of samples, so three samples allow 1 to 2.
  const struct {
    const char *x;
    const char *order_max;
    const char *message;
  } cases[] = {
      {"1:10", "2L", "ONDO: x must be a double vector of 2 to 2^31 - 1 samples"},
      {"1", "1L", "ONDO: x must be a double vector of 2 to 2^31 - 1 samples"},
      {"c(1, 2, 3)", "3L", "ONDO: order_max must be a whole number from 1 to 2"},
      {"c(1, 2, 3)", "0L", "ONDO: order_max must be a whole number from 1 to 2"},
      {"c(1, 2, 3)", "NA_integer_", "ONDO: order_max must be a whole number from 1 to 2"},
  };
  for (const auto &c : cases) {
    SEXP x = r_value(c.x), order_max = r_value(c.order_max);
    r_session::Returned call = r_session::call([&] { return ondo_burg(x, order_max); });
    EXPECT_EQ(call.outcome.error_message, c.message) << c.x << ", " << c.order_max;
    R_ReleaseObject(x);
    R_ReleaseObject(order_max);
  }
  SEXP x = r_value("sin(1:50)");
  SEXP order_max = r_value("5L");
  const long calls = alloc_probe::for_each_allocation_failure([&](alloc_probe::FailureScope &scope) {
    r_session::Returned call = r_session::call([&] { return ondo_burg(x, order_max); });
    // The sweep also includes a run in which nothing fails. That one must succeed, and only then
    // is there a result to release.
    if (scope.fired()) {
      EXPECT_EQ(call.outcome.error_message,
                "ONDO: not enough memory for the prediction errors of 50 samples");
    } else {
      EXPECT_FALSE(call.outcome.raised_error) << call.outcome.error_message;
      R_ReleaseObject(call.result);
    }
    EXPECT_EQ(alloc_probe::live_blocks(), 0u);
  });
  // Two allocations are made in a call, and the failure of either is reported with the same
  // message.
  EXPECT_EQ(calls, 2);
  R_ReleaseObject(x);
  R_ReleaseObject(order_max);
}

}  // namespace
