/*
 * Checks the three exported transforms against plain double loops written out in the tests,
 * comparing bits wherever the order of operations is fixed. The forward ones must add their terms
 * by ascending sample and the inverse by ascending frequency, so any regrouping shows in the last
 * bit. The remaining tests cover refused arguments, a failed allocation and the number of threads.
 * A returned array belongs to the caller, who frees it with std::free.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <tuple>
#include <vector>

#include "harness/alloc_probe.h"
#include "harness/threads.h"
#include "ondo.h"

namespace {

using Transform = double *(*)(const double *, int);

// The forward angle exactly as the transforms must form it.
double forward_angle(int f, int s, int n) {
  // The grouping matters, as each step rounds: f times -2 pi, then times s, then divided by n.
  // Starting with f * s would give other last bits. Since the first product is already a double,
  // no integer product can overflow.
  return ((f * -6.283185307179586) * s) / n;
}

// Stricter than ==, which would accept 0.0 for -0.0.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::vector<double> test_signal(int n) {
  std::vector<double> x(n);
  for (int i = 0; i < n; ++i) x[i] = std::sin(0.3 * i) + 0.25 * (i % 7) - 0.5;
  return x;
}

TEST(Transforms, RealForwardIsTheStatedSumBitForBit) {
  const int n = 37;
  const auto x = test_signal(n);
  double *r = realFFT(x.data(), n);
  ASSERT_NE(r, nullptr);
  for (int f = 0; f < n; ++f) {
    double sum = 0.0;
    for (int s = 0; s < n; ++s) sum += std::cos(forward_angle(f, s, n)) * x[s];
    EXPECT_TRUE(same_bits(r[f], sum)) << "f=" << f;
  }
  std::free(r);
}

TEST(Transforms, ComplexForwardIsTheStatedSumBitForBit) {
  const int n = 29;
  const auto x = test_signal(n);
  double *F = fft_dir(x.data(), n);
  ASSERT_NE(F, nullptr);
  for (int f = 0; f < n; ++f) {
    double re = 0.0, im = 0.0;
    for (int s = 0; s < n; ++s) {
      re += std::cos(forward_angle(f, s, n)) * x[s];
      im += std::sin(forward_angle(f, s, n)) * x[s];
    }
    // Real and imaginary parts alternate, so frequency f occupies places 2f and 2f + 1 of an array
    // of 2n doubles.
    EXPECT_TRUE(same_bits(F[2 * f], re)) << "f=" << f;
    EXPECT_TRUE(same_bits(F[2 * f + 1], im)) << "f=" << f;
  }
  std::free(F);
}

TEST(Transforms, InverseIsTheStatedSumWithOneFinalDivision) {
  const int n = 23;
  // These values lack the symmetry that the spectrum of a real signal has, so the inverse sum has
  // an imaginary part, which fft_inv drops.
  std::vector<double> X(2 * n);
  for (int i = 0; i < 2 * n; ++i) X[i] = std::cos(0.7 * i) - 0.1 * i;
  double *y = fft_inv(X.data(), n);
  ASSERT_NE(y, nullptr);
  for (int s = 0; s < n; ++s) {
    double sum = 0.0;
    for (int f = 0; f < n; ++f) {
      const double phi = ((f * 6.283185307179586) * s) / n;
      // The real part of (a + bi)(cos phi + i sin phi) is a cos phi - b sin phi.
      sum += std::cos(phi) * X[2 * f] - std::sin(phi) * X[2 * f + 1];
    }
    // Dividing each term by n instead would round n times and change the result.
    EXPECT_TRUE(same_bits(y[s], sum / n)) << "s=" << s;
  }
  std::free(y);
}

TEST(Transforms, LengthOne) {
  const double a = -3.5;
  // At length one the angle is 0, so the cosine is 1 and the sine 0: the real part 2.25 comes back
  // and the 7 has no effect.
  const double X[2] = {2.25, 7.0};
  double *r = realFFT(&a, 1), *F = fft_dir(&a, 1), *y = fft_inv(X, 1);
  EXPECT_EQ(r[0], a);
  EXPECT_EQ(F[0], a);
  EXPECT_EQ(F[1], 0.0);
  EXPECT_EQ(y[0], 2.25);
  std::free(r), std::free(F), std::free(y);
}

// At frequency 0 every cosine is exactly 1, which makes the sum exact to the bit. The round trip
// passes through rounded sines and cosines, so it is held only to a tolerance.
TEST(Transforms, FrequencyZeroIsThePlainSumAndInverseUndoesForward) {
  const int n = 64;
  const auto x = test_signal(n);
  double sum = 0.0;
  for (double v : x) sum += v;
  double *r = realFFT(x.data(), n);
  double *F = fft_dir(x.data(), n);
  double *back = fft_inv(F, n);
  EXPECT_TRUE(same_bits(r[0], sum));
  EXPECT_TRUE(same_bits(F[0], sum));
  EXPECT_EQ(F[1], 0.0);
  for (int i = 0; i < n; ++i) EXPECT_NEAR(back[i], x[i], 1e-12);
  std::free(r), std::free(F), std::free(back);
}

TEST(Transforms, RefuseNullOrNonPositiveLengthWithoutAllocating) {
  const double x[2] = {1, 2};
  for (Transform t : {realFFT, fft_dir, fft_inv}) {
    alloc_probe::FailureScope probe;
    EXPECT_EQ(t(nullptr, 4), nullptr);
    EXPECT_EQ(t(x, 0), nullptr);
    EXPECT_EQ(t(x, -3), nullptr);
    // The arguments must be checked before the result is allocated, otherwise a refusal would have
    // a block to give back.
    EXPECT_EQ(probe.calls(), 0);
  }
}

TEST(Transforms, FailedResultAllocationGivesNull) {
  // Eight values for a length of 4, because fft_inv reads two doubles for each frequency.
  const auto x = test_signal(8);
  for (Transform t : {realFFT, fft_dir, fft_inv}) {
    const long calls = alloc_probe::for_each_allocation_failure(
        [&](alloc_probe::FailureScope &) {
          double *out = t(x.data(), 4);
          if (out) std::free(out);
          else EXPECT_EQ(alloc_probe::live_blocks(), 0u);
        });
    // The result is the only block a transform allocates, so there is a single failure to try.
    EXPECT_EQ(calls, 1);
  }
}

TEST(Transforms, SameBitsAtAnyThreadCount) {
  const int n = 700;  // large enough to be spread over threads
  auto x = test_signal(n);
  // Both signs of zero are mixed in: leaving out such a term must not change any bit of the sums,
  // whichever thread computes them.
  for (int i = 100; i < 500; ++i) x[i] = (i % 3) ? 0.0 : -0.0;  // skipped inputs
  std::vector<double> X(2 * n);
  for (int i = 0; i < 2 * n; ++i) X[i] = std::cos(0.01 * i * i);
  const auto with = [&](int threads) {
    test_threads::Count count(threads);
    std::vector<std::vector<double>> out;
    // The last entry is the number of doubles returned, not the length passed in: fft_dir gives 2n
    // of them for n samples.
    const std::tuple<Transform, const double *, int> calls[] = {
        {realFFT, x.data(), n}, {fft_dir, x.data(), 2 * n}, {fft_inv, X.data(), n}};
    for (auto [t, in, len] : calls) {
      double *r = t(in, n);
      out.emplace_back(r, r + len);
      std::free(r);
    }
    return out;
  };
  const auto one = with(1);
  for (int threads : {2, 3, 8}) {
    const auto many = with(threads);
    for (std::size_t k = 0; k < one.size(); ++k)
      EXPECT_EQ(0, std::memcmp(one[k].data(), many[k].data(),
                               one[k].size() * sizeof(double)))
          << "transform " << k << " at " << threads << " threads";
  }
}

}  // namespace
