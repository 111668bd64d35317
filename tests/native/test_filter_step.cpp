#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "fif/exact_backend.h"
#include "fif/filter_step.h"
#include "harness/one_channel.h"
#include "fif/working_length.h"
#include "harness/alloc_probe.h"

namespace {

using ondo::HeapArray;
using Vec = std::vector<double>;

bool same_bits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// What the step must produce, computed the plain way with the repetition
// count r stated by the test: both powers evaluated at every F.
struct Expected {
  int N = 0;
  int min_index = 0;
  double min_value = 0.0;
  int iterations = 0;
  Vec y;  // n values
};

Vec owned(double *p, std::size_t len) {
  Vec v(p, p + len);
  std::free(p);
  return v;
}

Expected reference_filter(const Vec &x, const Vec &mask, int r) {
  const int n = static_cast<int>(x.size());
  const int h = static_cast<int>(mask.size()) / 2;
  Expected e;
  e.N = n * r;
  const int N = e.N;
  Vec buffer;
  for (int k = 0; k < r; ++k) buffer.insert(buffer.end(), x.begin(), x.end());
  Vec placed(N, 0.0);
  for (int j = 0; j <= h; ++j) placed[j] = mask[h + j];
  for (int j = 0; j < h; ++j) placed[N - h + j] = mask[j];

  Vec S = owned(realFFT(placed.data(), N), N);
  const Vec X = owned(fft_dir(buffer.data(), N), 2 * N);
  int i = 0;
  while (i != N - 2 && S[i + 1] - S[i] < 0.0) ++i;
  e.min_index = i;
  e.min_value = S[i];
  for (double &s : S) {
    const double d = s - e.min_value;
    s = d < 0.0 ? 0.0 : d;
  }

  Vec A(2 * N), B(2 * N);
  int F = 1;
  for (;; ++F) {
    double diff = 0.0, base = 0.0;
    for (int k = 0; k < N; ++k) {
      const double w1 = std::pow(1.0 - S[k], static_cast<double>(F));
      const double w0 = std::pow(1.0 - S[k], static_cast<double>(F - 1));
      A[2 * k] = X[2 * k] * w1;
      A[2 * k + 1] = X[2 * k + 1] * w1;
      B[2 * k] = X[2 * k] * w0;
      B[2 * k + 1] = X[2 * k + 1] * w0;
      const double dr = A[2 * k] - B[2 * k], di = A[2 * k + 1] - B[2 * k + 1];
      const double d2 = dr * dr + di * di;
      diff += d2;
      const double b2 = B[2 * k] * B[2 * k] + B[2 * k + 1] * B[2 * k + 1];
      base += b2;
    }
    if (!(diff / base > 0.001 && F < 200)) break;
  }
  e.iterations = F;
  const Vec y = owned(fft_inv(A.data(), N), N);
  const int centre = (r - 1) / 2;
  e.y.assign(y.begin() + centre * n, y.begin() + centre * n + n);
  return e;
}

HeapArray<double> heap_copy(const Vec &x) {
  HeapArray<double> copy = ondo::heap_alloc<double>(x.size());
  std::memcpy(copy.get(), x.data(), x.size() * sizeof(double));
  return copy;
}

constexpr double kMaskLength = 2.0;

const ondo::FilterControls kSpecifiedControls{0.001, 200, nullptr};

ondo::SpectralBackend &exact_backend() {
  static ondo::ExactBackend backend;
  return backend;
}

ImfNode fresh_record() {
  ImfNode record{};
  record.mask_length = kMaskLength;
  return record;
}

struct Outcome {
  ImfNode record = fresh_record();
  HeapArray<double> y;
};

Outcome run_step(const Vec &x, const Vec &mask) {
  Outcome out;
  out.y = filter_one(x.data(), heap_copy(x), static_cast<int>(x.size()),
                           mask.data(), static_cast<int>(mask.size()),
                           exact_backend(), kSpecifiedControls, out.record);
  return out;
}

void expect_as_computed(const Outcome &out, const Expected &e) {
  ASSERT_TRUE(out.y);
  EXPECT_EQ(out.record.mask_length, kMaskLength);
  EXPECT_EQ(out.record.min_index, e.min_index);
  EXPECT_TRUE(same_bits(out.record.min_value, e.min_value))
      << out.record.min_value << " vs " << e.min_value;
  EXPECT_EQ(out.record.iterations, e.iterations);
  EXPECT_EQ(out.record.next, nullptr);
  EXPECT_EQ(out.record.values, nullptr);
  for (std::size_t j = 0; j < e.y.size(); ++j)
    EXPECT_TRUE(same_bits(out.y[j], e.y[j]))
        << "y[" << j << "] = " << out.y[j] << " vs " << e.y[j];
}

Vec wavy_signal(int n) {
  Vec x(n);
  for (int i = 0; i < n; ++i)
    x[i] = std::sin(1.9 * i) + 0.5 * std::cos(0.45 * i) + 0.01 * (i % 3);
  return x;
}

// A symmetric low-pass mask of 2h + 1 values adding up to about 1.
Vec tent_mask(int h) {
  Vec m(2 * h + 1);
  double sum = 0.0;
  for (int j = -h; j <= h; ++j) sum += h + 1 - std::abs(j);
  for (int j = -h; j <= h; ++j) m[j + h] = (h + 1 - std::abs(j)) / sum;
  return m;
}

TEST(FilterStep, OneSampleMaskGivesBackTheWholeSignalAtOnce) {
  const Vec x = wavy_signal(8);
  const Outcome out = run_step(x, {0.75});
  expect_as_computed(out, reference_filter(x, {0.75}, 1));
  EXPECT_EQ(out.record.min_index, 0);
  EXPECT_EQ(out.record.min_value, 0.75);
  EXPECT_EQ(out.record.iterations, 1);
  for (int j = 0; j < 8; ++j) EXPECT_NEAR(out.y[j], x[j], 1e-14);
}

// The working length shows in the result, compared bit for bit.
TEST(FilterStep, ShortSignalsAreRepeatedAnOddNumberOfTimes) {
  struct Case {
    int n, mask_len, repetitions;
  } cases[] = {
      {9, 5, 1},   // mask shorter than the signal
      {7, 7, 1},   // mask as long as the signal: the halves meet
      {6, 7, 3},   // ceiling 2 is even
      {5, 15, 3},  // exactly three signal lengths
      {4, 13, 5},  // ceiling 4 is even
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "n=" << c.n << " M=" << c.mask_len);
    const Vec x = wavy_signal(c.n);
    const Vec mask = tent_mask(c.mask_len / 2);
    EXPECT_EQ(ondo::repetition_count(c.n, c.mask_len), c.repetitions);
    expect_as_computed(run_step(x, mask),
                       reference_filter(x, mask, c.repetitions));
  }
}

TEST(FilterStep, PowerIterationMatchesThePlainComputationAtEveryLength) {
  int most_iterations = 0;
  for (int n = 2; n <= 24; ++n) {
    for (int h : {1, 2, 5}) {
      SCOPED_TRACE(testing::Message() << "n=" << n << " h=" << h);
      const Vec x = wavy_signal(n);
      const Vec mask = tent_mask(h);
      const Outcome out = run_step(x, mask);
      const int r = ondo::repetition_count(n, 2 * h + 1);
      expect_as_computed(out, reference_filter(x, mask, r));
      if (out.record.iterations > most_iterations)
        most_iterations = out.record.iterations;
    }
  }
  // The reuse of each power across steps is exercised.
  EXPECT_GT(most_iterations, 3);
}

TEST(FilterStep, AllZeroSignalStopsAtOnceWithAZeroResult) {
  const Vec x(6, 0.0);
  const Vec mask = tent_mask(1);
  const Outcome out = run_step(x, mask);
  expect_as_computed(out, reference_filter(x, mask, 1));
  EXPECT_EQ(out.record.iterations, 1);
  for (int j = 0; j < 6; ++j) EXPECT_EQ(out.y[j], 0.0);
}

TEST(FilterStep, FloorScan) {
  struct Case {
    const char *what;
    Vec mask;
    int n;
    int min_index;
  } cases[] = {
      // S = (1, 0.25, 0.25): descends up to N - 2 = 1, positive floor.
      {"descends to N-2, N=3", {0.25, 0.5, 0.25}, 3, 1},
      // S = (1, 0.2, -0.6, 0.2): descends up to N - 2 = 2, negative floor.
      {"descends to N-2, N=4", {0.4, 0.2, 0.4}, 4, 2},
      // N = 2 stops at once.
      {"N=2", {0.5}, 2, 0},
      // First minimum inside the spectrum.
      {"inner minimum", tent_mask(2), 12, 4},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const Vec x = wavy_signal(c.n);
    const Outcome out = run_step(x, c.mask);
    const Expected e = reference_filter(x, c.mask, 1);
    expect_as_computed(out, e);
    EXPECT_EQ(out.record.min_index, c.min_index);
  }
}

TEST(FilterStep, FloorBelowZeroRaisesTheSpectrum) {
  const Vec x = wavy_signal(4);
  const Vec mask = {0.4, 0.2, 0.4};
  const Outcome out = run_step(x, mask);
  ASSERT_TRUE(out.y);
  EXPECT_NEAR(out.record.min_value, -0.6, 1e-15);
  // The same mask placed in 4 samples: S = (1, 0.2, -0.6, 0.2).
  Vec placed = {0.2, 0.4, 0.0, 0.4};
  Vec S = owned(realFFT(placed.data(), 4), 4);
  const int floor = ondo::spectral_floor(S.data(), 2).index;
  EXPECT_EQ(floor, out.record.min_index);
  ondo::lower_spectrum(S.data(), 4, S[floor]);
  EXPECT_NEAR(S[0], 1.6, 1e-15);
  EXPECT_NEAR(S[1], 0.8, 1e-15);
  EXPECT_EQ(S[2], 0.0);
  EXPECT_NEAR(S[3], 0.8, 1e-15);
}

TEST(FilterStep, NaNMaskSpectrumStaysNaNAndStopsTheIteration) {
  const Vec x = wavy_signal(5);
  const Vec mask = {std::numeric_limits<double>::quiet_NaN()};
  const Outcome out = run_step(x, mask);
  ASSERT_TRUE(out.y);
  EXPECT_EQ(out.record.min_index, 0);
  EXPECT_TRUE(std::isnan(out.record.min_value));
  Vec S(5, std::numeric_limits<double>::quiet_NaN());
  ondo::lower_spectrum(S.data(), 5, S[0]);
  for (int j = 0; j < 5; ++j) EXPECT_TRUE(std::isnan(S[j]));
  EXPECT_EQ(out.record.iterations, 1);
}

// x = (1, 0, -1, 0) has its energy at frequencies 1 and 3, where the lowered
// spectrum of (a, 1 - 2a, a) is 2a, so the ratio is (2a)^2 at every F.  (The
// transform leaves about 1e-16 at frequency 2, where the spectrum is 0; with
// 2a = 0.1 that remainder stays negligible for 200 steps.)
TEST(FilterStep, RatioFixedByTheSpectrumRunsToTheLimitOrStopsAtOnce) {
  const Vec x = {1.0, 0.0, -1.0, 0.0};
  struct Case {
    double a;
    int iterations;
  } cases[] = {{0.05, 200}, {0.01, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.a);
    const Vec mask = {c.a, 1.0 - 2.0 * c.a, c.a};
    const Outcome out = run_step(x, mask);
    expect_as_computed(out, reference_filter(x, mask, 1));
    EXPECT_EQ(out.record.iterations, c.iterations);
  }
}

TEST(FilterStep, RepetitionCountStaysExactForLargeSizes) {
  struct Case {
    int n, mask_len, repetitions;
  } cases[] = {
      {16777216, 16777217, 3},    // single precision gives 1
      {8388609, 25165829, 5},     // single precision gives 3
      {715827882, 715827883, 3},  // single precision gives 1; N = 2^31 - 2
      {16777217, 50331651, 5},    // single precision gives 4 > 3: kept
      {1 << 30, (1 << 30) + 1, 0},
      {1073741823, INT_MAX, 0},
      {2, INT_MAX, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "n=" << c.n << " M=" << c.mask_len);
    const int r = ondo::repetition_count(c.n, c.mask_len);
    EXPECT_EQ(r, c.repetitions);
    if (r) {
      EXPECT_EQ(r % 2, 1);
      EXPECT_GE(static_cast<std::int64_t>(r) * c.n, c.mask_len);
    }
  }
}

TEST(FilterStep, WorkingLengthBeyondA32BitCountIsRefused) {
  alloc_probe::FailureScope probe;
  // The sizes are refused before any sample is read, so small arrays stand
  // in for the signal and the mask.
  const Vec x = wavy_signal(4), mask = tent_mask(1);
  Outcome out;
  out.y = filter_one(x.data(), heap_copy(x), 1 << 30, mask.data(), (1 << 30) + 1,
                           exact_backend(), kSpecifiedControls, out.record);
  EXPECT_FALSE(out.y);
  EXPECT_EQ(out.record.min_index, 0);
  EXPECT_EQ(out.record.iterations, 0);
  EXPECT_EQ(alloc_probe::live_blocks(), 0u);
}

// Every allocation of the step fails in turn; the record keeps exactly the
// fields set before the failure and nothing stays allocated.
TEST(FilterStep, AllocationFailures) {
  enum Row { kNothingSet, kFloorSet, kSucceeds };
  struct Case {
    const char *what;
    int n, mask_len;
    std::vector<Row> rows;  // outcome when the k-th heap call fails
  } cases[] = {
      {"no extension", 6, 5,
       {kNothingSet,    // placed mask
        kNothingSet,    // realFFT
        kNothingSet,    // A
        kNothingSet,    // B
        kNothingSet,    // fft_dir
        kFloorSet}},    // fft_inv
      {"extension", 4, 7,
       {kNothingSet,    // periodic extension
        kNothingSet,    // placed mask
        kNothingSet,    // realFFT
        kNothingSet,    // A
        kNothingSet,    // B
        kNothingSet,    // fft_dir
        kFloorSet,      // fft_inv
        kSucceeds}},    // the shrink of the result: the larger array stays
  };
  for (const Case &c : cases) {
    const Vec x = wavy_signal(c.n);
    const Vec mask = tent_mask(c.mask_len / 2);
    const Expected e =
        reference_filter(x, mask, ondo::repetition_count(c.n, c.mask_len));
    std::size_t k = 0;
    for (;; ++k) {
      SCOPED_TRACE(testing::Message() << c.what << ", failing call " << k);
      HeapArray<double> copy = heap_copy(x);  // the caller's, not counted
      alloc_probe::FailureScope probe(static_cast<long>(k));
      Outcome out;
      out.y = filter_one(x.data(), std::move(copy), c.n, mask.data(), c.mask_len,
                               exact_backend(), kSpecifiedControls,
                               out.record);
      const Row row = probe.fired() ? c.rows.at(k) : kSucceeds;
      if (row == kSucceeds) {
        expect_as_computed(out, e);
      } else {
        EXPECT_FALSE(out.y);
        EXPECT_EQ(out.record.mask_length, kMaskLength);
        EXPECT_EQ(out.record.min_index, row == kFloorSet ? e.min_index : 0);
        EXPECT_TRUE(same_bits(out.record.min_value,
                              row == kFloorSet ? e.min_value : 0.0));
        EXPECT_EQ(out.record.iterations, 0);
      }
      out.y.reset();
      EXPECT_EQ(alloc_probe::live_blocks(), 0u);
      if (!probe.fired()) break;
    }
    EXPECT_EQ(k, c.rows.size()) << c.what;
  }
}

}  // namespace
