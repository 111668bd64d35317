// The filter's spectral steps on half spectra give what the same steps give
// on the whole spectrum.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "fftw/fftw.h"
#include "fftw/half_spectrum.h"
#include "fif/backend.h"
#include "harness/alloc_probe.h"
#include "harness/threads.h"

namespace {

using Vec = std::vector<double>;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The whole spectrum of length N whose half is `half` (N/2 + 1 values).
Vec whole_spectrum(const Vec &half, int N) {
  Vec S(N);
  for (int k = 0; k < N; ++k) S[k] = half[k <= N / 2 ? k : N - k];
  return S;
}

// The scan over all N values: stop at N - 2 or where the next is not lower.
int whole_scan(const Vec &S, int N) {
  int i = 0;
  while (i < N - 2 && S[i + 1] - S[i] < 0.0) ++i;
  return i;
}

TEST(HalfSpectrum, FloorIndexIsWhereTheWholeScanStops) {
  struct Case {
    const char *what;
    int N;
    Vec half;  // N/2 + 1 values
  } cases[] = {
      {"N=1", 1, {0.7}},
      {"N=2", 2, {1.0, 0.2}},
      {"N=3 descending", 3, {1.0, 0.2}},
      {"N=4 descending", 4, {1.0, 0.5, -0.2}},
      {"N=5 descending to the middle", 5, {1.0, 0.5, 0.1}},
      {"N=8 descending to N/2", 8, {1.0, 0.8, 0.5, 0.3, 0.1}},
      {"N=9 descending to the middle", 9, {1.0, 0.8, 0.5, 0.3, 0.1}},
      {"inner minimum", 10, {1.0, 0.6, 0.2, 0.3, 0.1, 0.0}},
      {"level step stops", 10, {1.0, 0.6, 0.6, 0.3, 0.1, 0.0}},
      {"rising at once", 6, {0.2, 0.5, 0.1, 0.0}},
      {"NaN stops", 8, {1.0, 0.5, kNaN, 0.1, 0.0}},
      {"NaN at the start", 8, {kNaN, 0.5, 0.2, 0.1, 0.0}},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(c.half.size(), ondo::half_spectrum_length(c.N)) << c.what;
    EXPECT_EQ(ondo::spectral_floor(c.half.data(), ondo::half_spectrum_scan_end(c.N)).index,
              whole_scan(whole_spectrum(c.half, c.N), c.N))
        << c.what;
  }
}

// A half spectrum X of (re, im) pairs and a transfer function T for N;
// with `still`, T is exactly 1 on runs of frequencies (as where a lowered
// mask spectrum is 0), with one NaN among them.
struct Fixture {
  int N;
  Vec X, T;
  Fixture(int N_, bool still) : N(N_) {
    const std::size_t H = ondo::half_spectrum_length(N);
    X.resize(2 * H);
    T.resize(H);
    for (std::size_t k = 0; k < H; ++k) {
      X[2 * k] = std::sin(0.37 * k * k + 0.2);
      X[2 * k + 1] = k == 0 || 2 * k == static_cast<std::size_t>(N) ? 0.0
                                                                   : std::cos(1.3 * k);
      T[k] = 1.0 - std::exp(-0.001 * k) * (0.9 + 0.1 * std::cos(0.01 * k));
      if (still && (k % 7 < 3 || k > H / 2)) T[k] = 1.0;
    }
    if (still && H > 20) T[H / 4] = kNaN;
  }
};

// Starts the sums of the fixture's one half spectrum.
bool start(ondo::PowerSums &sums, const Fixture &f) {
  const double *X = f.X.data();
  return sums.start_half(1, [X](int) { return X; }, f.T.data(), f.N);
}

// The power the filter iteration of the fixture converges at; 0 when the
// sums cannot start.
int converged_power(const Fixture &f, const ondo::FilterControls &controls) {
  ondo::PowerSums sums;
  return start(sums, f) ? ondo::converged_power(sums, controls) : 0;
}

// The steps of powers 1 .. count, taken `per_call` powers per call.
std::vector<ondo::PowerStep> sweep(const Fixture &f, int count, int per_call) {
  ondo::PowerSums sums;
  EXPECT_TRUE(start(sums, f));
  std::vector<ondo::PowerStep> steps(count);
  for (int done = 0; done < count; done += per_call)
    sums.next(std::min(per_call, count - done), steps.data() + done);
  return steps;
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(HalfSpectrum, PowerSumsCountEveryFrequencyOfTheWholeSpectrum) {
  for (bool still : {false, true}) {
    for (int N : {1, 2, 3, 4, 7, 10, 1001, 4096, 100001}) {
      SCOPED_TRACE(testing::Message() << "N=" << N << (still ? ", still runs" : ""));
      const Fixture f(N, still);
      // The sums of the third power over the whole spectrum, where
      // X[N - k] = conj(X[k]): the iterate before the step is X T^2.
      long double diff = 0, base = 0;
      for (int k = 0; k < N; ++k) {
        const std::size_t h = k <= N / 2 ? k : N - k;
        const long double t = f.T[h], norm = static_cast<long double>(f.X[2 * h]) * f.X[2 * h] +
                                             static_cast<long double>(f.X[2 * h + 1]) * f.X[2 * h + 1];
        diff += norm * t * t * t * t * (t - 1) * (t - 1);
        base += norm * t * t * t * t;
      }
      const ondo::PowerStep step = sweep(f, 3, 3)[2];
      if (std::isnan(static_cast<double>(diff))) {
        EXPECT_TRUE(std::isnan(step.diff));
      } else {
        EXPECT_NEAR(step.diff, static_cast<double>(diff), 1e-14 * static_cast<double>(diff));
        EXPECT_NEAR(step.base, static_cast<double>(base), 1e-14 * static_cast<double>(base));
      }
    }
  }
}

TEST(HalfSpectrum, PowerSumsAreTheSameBitsAtAnyThreadCountAndSplit) {
  for (bool still : {false, true}) {
    for (int N : {65536, 100001, 1 << 20}) {
      const Fixture f(N, still && N != 65536);
      std::vector<ondo::PowerStep> first;
      for (int threads : {1, 2, 3, 8}) {
        for (int per_call : {1, 3, ondo::PowerSums::kMaxPowers}) {
          test_threads::Count scope(threads);
          const std::vector<ondo::PowerStep> steps = sweep(f, 11, per_call);
          if (first.empty()) first = steps;
          for (int p = 0; p < 11; ++p)
            ASSERT_TRUE(same_bits(steps[p].diff, first[p].diff) &&
                        same_bits(steps[p].base, first[p].base))
                << "N=" << N << " threads=" << threads << " per call=" << per_call
                << " power=" << p + 1;
        }
      }
    }
  }
}

// The sums of several spectra by one T are each spectrum's own sums added
// in order, bit for bit, on any number of threads; the spectra share the
// moving frequencies but none reads another's terms.
TEST(HalfSpectrum, PowerSumsOfSeveralSpectraAddEachOnesInOrder) {
  for (int N : {1001, 100002}) {
    const Fixture f(N, true);
    Vec other(f.X.size());
    for (std::size_t i = 0; i < other.size(); ++i) other[i] = std::cos(0.11 * i * i) * f.X[i];
    const double *spectra[] = {f.X.data(), other.data(), f.X.data()};
    auto alone = [&](int c) {
      ondo::PowerSums sums;
      EXPECT_TRUE(sums.start_half(1, [&](int) { return spectra[c]; }, f.T.data(), N));
      std::vector<ondo::PowerStep> steps(5);
      sums.next(5, steps.data());
      return steps;
    };
    std::vector<ondo::PowerStep> want(5);
    for (int c = 0; c < 3; ++c) {
      const std::vector<ondo::PowerStep> own = alone(c);
      for (int p = 0; p < 5; ++p) want[p].add(own[p]);
    }
    for (int threads : {1, 8}) {
      test_threads::Count scope(threads);
      ondo::PowerSums sums;
      ASSERT_TRUE(sums.start_half(3, [&](int c) { return spectra[c]; }, f.T.data(), N));
      std::vector<ondo::PowerStep> got(5);
      sums.next(5, got.data());
      for (int p = 0; p < 5; ++p)
        EXPECT_TRUE(same_bits(got[p].diff, want[p].diff) && same_bits(got[p].base, want[p].base))
            << "N=" << N << " threads=" << threads << " power=" << p + 1;
    }
  }
}

TEST(HalfSpectrum, SplitPowerMultipliesOneFactorAtATimeAndKeepsTheRest) {
  for (int N : {100001, 100002}) {
    for (int threads : {1, 8}) {
      SCOPED_TRACE(testing::Message() << "N=" << N << " threads=" << threads);
      test_threads::Count scope(threads);
      Fixture f(N, true);
      const Fixture before = f;
      std::vector<double> h(f.X.size());
      ondo::split_power(f.X.data(), f.T.data(), f.N, 3, h.data());
      // Written over T's own block, the same values.
      Fixture g = before;
      std::vector<double> over_t(g.T);
      over_t.resize(g.X.size());
      ondo::split_power(g.X.data(), over_t.data(), g.N, 3, over_t.data());
      ASSERT_EQ(std::memcmp(over_t.data(), h.data(), h.size() * sizeof(double)), 0);
      auto same = [](double a, double b) {
        return same_bits(a, b) || (std::isnan(a) && std::isnan(b));
      };
      for (std::size_t k = 0; k < f.T.size(); ++k) {
        const double t = before.T[k];
        double y[2];
        for (int part : {0, 1}) {
          const double b = before.X[2 * k + part];
          y[part] = t == 1.0 ? b : b * t * t * t;
          ASSERT_TRUE(same(b - y[part], f.X[2 * k + part])) << "residual, k=" << k;
        }
        ASSERT_TRUE(same(y[0] - y[1], h[k])) << "k=" << k;
        if (k >= 1 && 2 * k < static_cast<std::size_t>(N))
          ASSERT_TRUE(same(y[0] + y[1], h[N - k])) << "N - k, k=" << k;
      }
    }
  }
}

TEST(HalfSpectrum, ConvergedPowerIsTheFirstPowerTheTestAccepts) {
  const Fixture f(4096, false);
  const std::vector<ondo::PowerStep> steps = sweep(f, 200, 1);
  for (double tolerance : {1e-2, 1e-4, 1e-8}) {
    for (int max_iterations : {1, 5, 200}) {
      const ondo::FilterControls controls{tolerance, max_iterations, nullptr};
      int want = 1;
      while (!ondo::filter_converged(steps[want - 1].diff, steps[want - 1].base, want, controls))
        ++want;
      EXPECT_EQ(converged_power(f, controls), want)
          << "tolerance=" << tolerance << " max=" << max_iterations;
    }
  }
}

TEST(HalfSpectrum, PowerSumsReleaseEverythingWhenScratchFails) {
  const Fixture f(1000, true);
  const long calls = alloc_probe::for_each_allocation_failure([&](alloc_probe::FailureScope &) {
    {
      ondo::PowerSums sums;
      start(sums, f);
    }
    EXPECT_EQ(alloc_probe::live_blocks(), 0u);
  });
  EXPECT_GE(calls, 1);
  alloc_probe::FailureScope probe(0);
  const ondo::FilterControls controls{1e-3, 200, nullptr};
  EXPECT_EQ(converged_power(f, controls), 0);
}

}  // namespace
