// The analytic signal and the instantaneous amplitude, phase and frequency
// read from it; hilbert()'s routine ondo_hilbert.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#define R_NO_REMAP
#include <Rinternals.h>

#include "analysis/hilbert.h"
#include "harness/alloc_probe.h"
#include "harness/r_session.h"
#include "rapi/routines.h"

namespace {

using Vec = std::vector<double>;
constexpr double kPi = 3.141592653589793;

// Owns the three output buffers. out() hands over raw pointers into them, so a Track must outlive
// the call that writes through them.
struct Track {
  Vec amplitude, phase, frequency;
  explicit Track(int n) : amplitude(n), phase(n), frequency(n) {}
  ondo::InstantaneousTrack out() {
    return {amplitude.data(), phase.data(), frequency.data()};
  }
};

// When n times cycles_per_sample is whole, the wave joins up with itself after n samples and falls
// on a single frequency of the discrete transform. The tests that compare with closed forms pick
// such pairs, for example 60 samples at 0.1, which make 6 cycles.
Vec cosine(int n, double cycles_per_sample, double amplitude = 1.0,
           double start = 0.0) {
  Vec x(n);
  for (int t = 0; t < n; ++t)
    x[t] = amplitude * std::cos(2 * kPi * cycles_per_sample * t + start);
  return x;
}

TEST(AnalyticSignal, OfACosineOfWholeCyclesIsTheComplexExponential) {
  for (int n : {64, 75, 2, 3}) {
    // Five cycles for the long signals, one for the short: f is 1/2 at n = 2, exactly the Nyquist
    // frequency, and 1/3 at n = 3.
    const double f = n >= 64 ? 5.0 / n : 1.0 / n;
    const Vec x = cosine(n, f, 1.5, 0.4);
    ondo::AnalyticSignal analytic(n);
    ASSERT_TRUE(analytic.ready());
    ASSERT_TRUE(analytic.compute(x.data()));
    for (int t = 0; t < n; ++t) {
      EXPECT_NEAR(analytic.z()[2 * t], x[t], 1e-12) << n << " " << t;
      // z() interleaves real and imaginary parts. At n = 2 the samples are 1.5 cos 0.4 and its
      // negative, which do not determine a sine, so the short lengths are held to their real part
      // alone.
      if (n >= 64)
        EXPECT_NEAR(analytic.z()[2 * t + 1],
                    1.5 * std::sin(2 * kPi * f * t + 0.4), 1e-12)
            << n << " " << t;
    }
  }
}

TEST(AnalyticSignal, KeepsAnySignalAsItsRealPartAndCanBeReused) {
  const int n = 101;
  ondo::AnalyticSignal analytic(n);
  for (int round = 0; round < 2; ++round) {
    Vec x(n);
    // This sweep with a drift does not join up after 101 samples. round shifts it, so anything
    // left in the object by the first signal would show in the second.
    for (int t = 0; t < n; ++t) x[t] = std::sin(0.37 * t * t + round) + 0.01 * t;
    ASSERT_TRUE(analytic.compute(x.data()));
    for (int t = 0; t < n; ++t) EXPECT_NEAR(analytic.z()[2 * t], x[t], 1e-12);
  }
}

TEST(AnalyticSignal, TracksAmplitudeUnwrappedPhaseAndFrequencyUpToNearlyNyquist) {
  const int n = 200;
  for (double f : {0.05, 0.45}) {
    const Vec x = cosine(n, f, 2.0, -1.0);  // 10 and 90 whole cycles
    ondo::AnalyticSignal analytic(n);
    Track track(n);
    ASSERT_TRUE(analytic.track(x.data(), track.out()));
    for (int t = 0; t < n; ++t) {
      EXPECT_NEAR(track.amplitude[t], 2.0, 1e-12) << f << " " << t;
      // The phase advances by 2 pi f per sample, 0.9 pi at f = 0.45. That is still below pi, so
      // unwrapping is unambiguous. By the last sample it has reached about 562 rad, where rounding
      // weighs more than in the other two.
      EXPECT_NEAR(track.phase[t], 2 * kPi * f * t - 1.0, 1e-9) << f << " " << t;
      EXPECT_NEAR(track.frequency[t], f, 1e-12) << f << " " << t;
    }
  }
}

TEST(AnalyticSignal, EndsWithOneSidedDifferencesAndCopesWithSilence) {
  const int n = 16;
  Vec x(n, 0.0);
  ondo::AnalyticSignal analytic(n);
  Track track(n);
  ASSERT_TRUE(analytic.track(x.data(), track.out()));
  for (int t = 0; t < n; ++t) {
    // Without amplitude the phase has no direction, yet the frequency must come out as exactly
    // zero and not as NaN.
    EXPECT_EQ(track.amplitude[t], 0.0);
    EXPECT_EQ(track.frequency[t], 0.0);
  }
  // A quarter turn per sample: every difference, central or one-sided, says
  // a quarter cycle.
  x = cosine(n, 0.25);
  ASSERT_TRUE(analytic.track(x.data(), track.out()));
  EXPECT_NEAR(track.frequency[0], 0.25, 1e-12);
  EXPECT_NEAR(track.frequency[n - 1], 0.25, 1e-12);
}

TEST(AnalyticSignal, ReleasesEverythingWhenAnAllocationFails) {
  const int n = 96;
  const Vec x = cosine(n, 0.1);
  const long calls = alloc_probe::for_each_allocation_failure(
      [&](alloc_probe::FailureScope &scope) {
        {
          ondo::AnalyticSignal analytic(n);
          Track track(n);
          // The && keeps track() from running on an object that is not ready. The inner block ends
          // the object's life before the live blocks are counted.
          const bool tracked = analytic.ready() && analytic.track(x.data(), track.out());
          EXPECT_EQ(tracked, !scope.fired());
        }
        EXPECT_EQ(alloc_probe::live_blocks(), 0u);
      });
  EXPECT_EQ(calls, 2);  // the half spectrum and the analytic signal
}

// ondo_hilbert through R's error handling; the result is kept from the
// garbage collector until released.
using Call = r_session::Returned;

Call run_hilbert(SEXP components) {
  return r_session::call([&] { return ondo_hilbert(components); });
}

// Copies column-major values, which must number rows * cols, into a matrix that stays preserved
// until the caller's R_ReleaseObject. An empty vector may have a null data(), which memcpy must
// not be given even for zero bytes.
SEXP r_matrix(const Vec &values, int rows, int cols) {
  SEXP m = Rf_allocMatrix(REALSXP, rows, cols);
  R_PreserveObject(m);
  if (!values.empty()) std::memcpy(REAL(m), values.data(), values.size() * sizeof(double));
  return m;
}

TEST(OndoHilbert, ReturnsTheTrackOfEachColumn) {
  const int n = 60;
  Vec columns = cosine(n, 0.1, 1.0);
  const Vec second = cosine(n, 0.25, 3.0);
  // R stores columns one after another. These two differ in amplitude and frequency, so a mix-up,
  // or a difference taken across their border, would fail below.
  columns.insert(columns.end(), second.begin(), second.end());
  SEXP m = r_matrix(columns, n, 2);
  alloc_probe::FailureScope scope;
  const Call call = run_hilbert(m);
  ASSERT_FALSE(call.outcome.raised_error) << call.outcome.error_message;
  EXPECT_EQ(alloc_probe::live_blocks(), 0u);
  SEXP names = Rf_getAttrib(call.result, R_NamesSymbol);
  const char *expected[] = {"amplitude", "phase", "frequency"};
  ASSERT_EQ(XLENGTH(call.result), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_STREQ(CHAR(STRING_ELT(names, i)), expected[i]);
    SEXP part = VECTOR_ELT(call.result, i);
    EXPECT_EQ(Rf_nrows(part), n);
    EXPECT_EQ(Rf_ncols(part), 2);
  }
  const double *amplitude = REAL(VECTOR_ELT(call.result, 0));
  const double *frequency = REAL(VECTOR_ELT(call.result, 2));
  for (int t = 0; t < n; ++t) {
    EXPECT_NEAR(amplitude[t], 1.0, 1e-12);
    EXPECT_NEAR(amplitude[n + t], 3.0, 1e-12);
    EXPECT_NEAR(frequency[t], 0.1, 1e-12);
    EXPECT_NEAR(frequency[n + t], 0.25, 1e-12);
  }
  R_ReleaseObject(call.result);
  R_ReleaseObject(m);

  // No column: empty matrices, nothing allocated.
  SEXP none = r_matrix({}, n, 0);
  const Call empty = run_hilbert(none);
  ASSERT_FALSE(empty.outcome.raised_error);
  EXPECT_EQ(Rf_ncols(VECTOR_ELT(empty.result, 1)), 0);
  R_ReleaseObject(empty.result);
  R_ReleaseObject(none);
}

TEST(OndoHilbert, RefusesWhatIsNotADoubleMatrixOfTwoRowsOrMore) {
  SEXP vector = Rf_allocVector(REALSXP, 10);
  R_PreserveObject(vector);
  // A double matrix, so it passes the type check and reaches the one on its rows.
  SEXP one_row = r_matrix({1, 2, 3}, 1, 3);
  SEXP integers = Rf_allocMatrix(INTSXP, 4, 2);
  R_PreserveObject(integers);
  const struct {
    SEXP x;
    const char *message;
  } cases[] = {{vector, "ONDO: components must be a double matrix"},
               {integers, "ONDO: components must be a double matrix"},
               {one_row, "ONDO: components must have at least 2 samples"}};
  for (const auto &c : cases) {
    alloc_probe::FailureScope scope;
    const Call call = run_hilbert(c.x);
    EXPECT_TRUE(call.outcome.raised_error);
    EXPECT_EQ(call.outcome.error_message, c.message);
    // The refusal comes before any allocation the probe counts.
    EXPECT_EQ(scope.calls(), 0);
  }
  for (SEXP x : {vector, one_row, integers}) R_ReleaseObject(x);
}

TEST(OndoHilbert, RaisesAnRErrorWithNothingLeftWhenTheScratchCannotBeAllocated) {
  const int n = 40;
  SEXP m = r_matrix(cosine(n, 0.1), n, 1);
  const long calls = alloc_probe::for_each_allocation_failure(
      [&](alloc_probe::FailureScope &scope) {
        const Call call = run_hilbert(m);
        EXPECT_EQ(call.outcome.raised_error, scope.fired());
        if (scope.fired()) {
          EXPECT_EQ(call.outcome.error_message,
                    "ONDO: not enough memory for the analytic signals of 40 samples");
        } else {
          R_ReleaseObject(call.result);
        }
        // R's error leaves by a long jump that skips C++ destructors, so scratch still held when
        // it is raised would be counted here.
        EXPECT_EQ(alloc_probe::live_blocks(), 0u);
      });
  EXPECT_EQ(calls, 2);
  R_ReleaseObject(m);
}

}  // namespace
