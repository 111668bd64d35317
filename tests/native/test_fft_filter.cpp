// One IMF on fast transforms against the same step on direct transforms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "fftw/fft_filter.h"
#include "fif/filter_step.h"
#include "harness/alloc_probe.h"

namespace {

using ondo::HeapArray;
using Vec = std::vector<double>;

// The result is null when the allocation fails, and the copy is then skipped, so callers that run
// under failing allocations must test it.
HeapArray<double> heap_copy(const Vec &x) {
  HeapArray<double> copy = ondo::heap_alloc<double>(x.size());
  if (copy) std::memcpy(copy.get(), x.data(), x.size() * sizeof(double));
  return copy;
}

Vec signal(int n, double chirp) {
  Vec x(n);
  // The product chirp * i * i is evaluated from the left in double, so a large i cannot overflow
  // an int.
  for (int i = 0; i < n; ++i)
    x[i] = std::sin(chirp * i * i) + 0.6 * std::cos(0.21 * i) + 0.02 * (i % 5);
  return x;
}

// Symmetric weights of odd length 2h + 1 that fall linearly from the centre and sum to one up to
// rounding: h = 1 gives 1, 2, 1 over 4, so 0.25, 0.5, 0.25.
Vec tent_mask(int h) {
  Vec m(2 * h + 1);
  double sum = 0.0;
  for (int j = -h; j <= h; ++j) sum += h + 1 - std::abs(j);
  for (int j = -h; j <= h; ++j) m[j + h] = (h + 1 - std::abs(j)) / sum;
  return m;
}

TEST(FftFilter, AgreesWithTheDirectStep) {
  // The mask has 2h + 1 points, so {97, 60}, {40, 30} and {17, 40} have masks longer than the
  // signal (121 over 97), while {512, 255} stays one point short of it.
  struct Case {
    int n, h;
  } cases[] = {{2, 0}, {5, 1}, {64, 3}, {101, 7}, {250, 40}, {97, 60},
               {40, 30}, {17, 40}, {512, 255}, {1000, 12}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "n=" << c.n << " h=" << c.h);
    const Vec x = signal(c.n, 0.013);
    const Vec mask = tent_mask(c.h);
    ImfNode exact{}, fast{};
    HeapArray<double> spectrum;
    HeapArray<double> want = ondo::filter_imf(heap_copy(x), c.n, mask.data(),
                                              static_cast<int>(mask.size()),
                                              exact, spectrum);
    ondo::FftPlans plans;
    HeapArray<double> got = ondo::fft_filter_imf(
        heap_copy(x), c.n, mask.data(), static_cast<int>(mask.size()), fast, plans);
    ASSERT_TRUE(want);
    ASSERT_TRUE(got);
    EXPECT_EQ(fast.min_index, exact.min_index);
    EXPECT_NEAR(fast.min_value, exact.min_value, 1e-14);
    EXPECT_EQ(fast.iterations, exact.iterations);
    // The tolerance follows the largest sample magnitude, so it bounds relative error.
    double scale = 0.0;
    for (double v : x) scale = std::max(scale, std::fabs(v));
    for (int i = 0; i < c.n; ++i)
      ASSERT_NEAR(got[i], want[i], 1e-12 * scale) << "at " << i;
  }
}

TEST(FftFilter, AllocationFailuresReleaseEverything) {
  for (int mask_len : {7, 31}) {  // without and with a periodic extension
    const Vec x = signal(20, 0.05);
    const Vec mask = tent_mask(mask_len / 2);
    ondo::FftPlans plans;
    const long calls = alloc_probe::for_each_allocation_failure(
        [&](alloc_probe::FailureScope &scope) {
          ImfNode record{};
          // This allocation is part of the sweep too; when it is the one that fails, there is no
          // input to filter and the round ends.
          HeapArray<double> copy = heap_copy(x);  // the caller's
          if (!copy) return;
          HeapArray<double> y = ondo::fft_filter_imf(
              std::move(copy), 20, mask.data(), mask_len, record, plans);
          if (scope.fired()) EXPECT_FALSE(y);
          else EXPECT_TRUE(y);
          // A successful result is itself a live block, so it is released before the count.
          y.reset();
          EXPECT_EQ(alloc_probe::live_blocks(), 0u);
        });
    EXPECT_GE(calls, 3);
  }
}

}  // namespace
