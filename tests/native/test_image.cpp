// The decomposition of images: parts that add up to the image, the mask
// rule on plane waves, the same bits at any thread count, and every
// allocation failure or stop released.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "fif/driver_steps.h"
#include "fif/imf_chain.h"
#include "harness/alloc_probe.h"
#include "harness/chain_records.h"
#include "harness/scripted_observer.h"
#include "harness/stops.h"
#include "harness/threads.h"
#include "image/image.h"
#include "util/parallel.h"

namespace {

using Vec = std::vector<double>;
constexpr double kPi = 3.141592653589793;
constexpr ondo::ImageEdges kBothEdges[] = {ondo::ImageEdges::kMirror,
                                           ondo::ImageEdges::kPeriodic};

// A plane wave of `wavelength` pixels at `angle` (radians from the
// columns' direction), rows x cols column-major.
Vec plane_wave(int rows, int cols, double wavelength, double angle) {
  Vec z(static_cast<std::size_t>(rows) * cols);
  for (int j = 0; j < cols; ++j)
    for (int i = 0; i < rows; ++i)
      z[i + static_cast<std::size_t>(j) * rows] =
          std::cos(2 * kPi * (i * std::cos(angle) + j * std::sin(angle)) / wavelength);
  return z;
}

// Two gratings and a slope.
Vec test_image(int rows, int cols) {
  Vec z = plane_wave(rows, cols, 5, 0.4);
  const Vec slow = plane_wave(rows, cols, 17, 1.2);
  for (int j = 0; j < cols; ++j)
    for (int i = 0; i < rows; ++i) {
      const std::size_t p = i + static_cast<std::size_t>(j) * rows;
      z[p] += slow[p] + 0.02 * i - 0.01 * j;
    }
  return z;
}

// Every record's values, the IMFs' details, and whether it completed.
struct Parts : ChainRecords {
  int nimf = 0;
  bool complete = false;
};

Parts decompose(const Vec &z, int rows, int cols, ondo::ImageEdges edges,
                ondo::Observer *observer = nullptr) {
  ondo::ImageDecomposition d = ondo::extract_image_imfs(
      z.data(), rows, cols, quick_options(), edges, observer);
  Parts parts;
  parts.nimf = d.nimf;
  parts.complete = d.complete;
  parts.take(d.head, z.size());
  return parts;
}

TEST(Image, PartsAddUpToTheImage) {
  const int rows = 48, cols = 40;
  const Vec z = test_image(rows, cols);
  for (ondo::ImageEdges edges : kBothEdges) {
    const Parts p = decompose(z, rows, cols, edges);
    ASSERT_TRUE(p.complete);
    ASSERT_GE(p.nimf, 2);
    ASSERT_EQ(p.values.size(), static_cast<std::size_t>(p.nimf) + 1);
    for (std::size_t i = 0; i < z.size(); ++i) {
      double sum = 0.0;
      for (const Vec &part : p.values) sum += part[i];
      ASSERT_NEAR(sum, z[i], 1e-12) << i;
    }
    // Masks grow from IMF to IMF.
    for (int k = 1; k < p.nimf; ++k) EXPECT_GT(p.mask_length[k], p.mask_length[k - 1]);
  }
}

// The rule reads a plane wave's wavelength at any angle, also along an
// axis, where its crests are level and it has no isolated extremum.  It
// counts whole extrema: a line of n pixels may hold one more or one fewer
// than its share, which is half an extremum in wavelength / n mirrored;
// periodic, the jump where the line wraps round adds one more.
TEST(Image, MaskRuleReadsThePlaneWavesWavelength) {
  const int rows = 200, cols = 180;
  for (double wavelength : {6.0, 12.0, 30.0})
    for (double degrees : {0.0, 20.0, 45.0, 70.0, 90.0}) {
      SCOPED_TRACE(testing::Message() << wavelength << " px at " << degrees);
      const Vec z = plane_wave(rows, cols, wavelength, degrees * kPi / 180);
      for (ondo::ImageEdges edges : kBothEdges) {
        const ondo::LineExtrema lines = ondo::count_line_extrema(z.data(), rows, cols, edges);
        ASSERT_TRUE(lines.counted);
        const double whole_extrema = edges == ondo::ImageEdges::kMirror ? 0.5 : 1.0;
        EXPECT_NEAR(ondo::image_half_length(lines, 10.0) / 10.0, wavelength,
                    wavelength * (0.03 + whole_extrema * wavelength / cols));
      }
    }
}

TEST(Image, SameBitsAtAnyThreadCount) {
  // Long enough for threads in the pointwise loops and jobs in FFTW.
  const int rows = 384, cols = 352;
  const Vec z = test_image(rows, cols);
  for (ondo::ImageEdges edges : kBothEdges) {
    std::vector<Parts> runs;
    for (int threads : {1, 8}) {
      test_threads::Count scope(threads);
      ondo::ThreadBudget budget(threads);
      runs.push_back(decompose(z, rows, cols, edges));
    }
    ASSERT_GE(runs[0].nimf, 2);
    EXPECT_EQ(runs[0].iterations, runs[1].iterations);
    ASSERT_EQ(runs[0].values.size(), runs[1].values.size());
    for (std::size_t k = 0; k < runs[0].values.size(); ++k)
      EXPECT_TRUE(runs[0].values[k] == runs[1].values[k]) << "part " << k;
  }
}

TEST(Image, EveryFailureAndStopReleasesEverything) {
  const int rows = 48, cols = 40;
  const Vec z = test_image(rows, cols);
  for (ondo::ImageEdges edges : kBothEdges) {
    const Parts full = decompose(z, rows, cols, edges);
    ASSERT_GE(full.nimf, 2);
    const long calls = alloc_probe::for_each_allocation_failure(
        [&](alloc_probe::FailureScope &scope) {
          const Parts partial = decompose(z, rows, cols, edges);
          if (scope.fired()) {
            EXPECT_FALSE(partial.complete);
            EXPECT_LE(partial.nimf, full.nimf);
          }
          EXPECT_EQ(alloc_probe::live_blocks(), 0u);
        });
    EXPECT_GT(calls, 10);

    for_each_stop(
        [&](ondo::Observer *observer) { return decompose(z, rows, cols, edges, observer); },
        [&](const Parts &stopped) {
      EXPECT_FALSE(stopped.complete);
      for (int k = 0; k < stopped.nimf; ++k)
        EXPECT_EQ(stopped.values[k], full.values[k]) << "IMF " << k;
    });
  }
}

// After every IMF the observer learns how far the decomposition has come:
// the extrema per line left (the larger of the columns' and the rows', the
// lines smoothed after a long mask), which fall towards the stop, and the
// longer side they are read on.
TEST(Image, ReportsTheExtremaLeftAfterEveryImf) {
  const int rows = 48, cols = 40;
  const Vec z = test_image(rows, cols);
  for (ondo::ImageEdges edges : kBothEdges) {
    ScriptedObserver observer(-1);
    const Parts p = decompose(z, rows, cols, edges, &observer);
    ASSERT_TRUE(p.complete);
    EXPECT_EQ(observer.imfs_reported(), p.nimf);
    const ondo::ImfDone &last = observer.last_done();
    EXPECT_EQ(last.length, rows);
    EXPECT_EQ(last.mask_length, p.mask_length[p.nimf - 1]);
    // The residual's lines: what the report says is left, rounded up.
    const bool smoothed = last.mask_length >= ondo::kSmoothingHalfLength;
    const ondo::LineExtrema left =
        ondo::count_line_extrema(p.values[p.nimf].data(), rows, cols, edges, smoothed);
    EXPECT_EQ(last.extrema,
              static_cast<int>(std::ceil(std::max(left.down_per_line, left.across_per_line))));
    EXPECT_GT(last.extrema, 0);
    EXPECT_LT(last.extrema, rows / 2);
  }
}

TEST(Image, RefusesWhatItCannotDecompose) {
  const Vec z(9, 1.0);
  const ondo::Options options = ondo::specified_options(ondo::kImfLimit);
  for (int rows : {0, 1}) {
    ondo::ImageDecomposition d = ondo::extract_image_imfs(
        z.data(), rows, 9, options, ondo::ImageEdges::kMirror, nullptr);
    EXPECT_FALSE(d.complete);
    EXPECT_EQ(d.head.values, nullptr);
  }
  // A level image has no extrema: no IMF, the image as the residual.
  const Parts level = decompose(z, 3, 3, ondo::ImageEdges::kMirror);
  EXPECT_TRUE(level.complete);
  EXPECT_EQ(level.nimf, 0);
  ASSERT_EQ(level.values.size(), 1u);
  EXPECT_EQ(level.values[0], z);
}

}  // namespace

namespace {

// The weight of continued value k (1-based) of m: a half cosine from next
// to 1 to next to 0; 1 inside the image (k <= 0).
double faded(int k, int m) { return k <= 0 ? 1.0 : 0.5 * (1 + std::cos(kPi * k / (m + 1))); }

}  // namespace

TEST(Image, ForecastsContinueAGratingAsItselfAndALevelImageAsItsLevel) {
  const int rows = 48, cols = 40;
  const ondo::ImageMargins m{10, 13, 9, 11};
  const int tall = m.before_rows + rows + m.after_rows;
  const int wide = m.before_cols + cols + m.after_cols;
  const double wavelength = 8, angle = 0.5;
  const Vec z = plane_wave(rows, cols, wavelength, angle);
  Vec out(static_cast<std::size_t>(tall) * wide);
  ASSERT_TRUE(ondo::forecast_image(z.data(), rows, cols, m, out.data()));
  double largest = 0;
  for (int j = 0; j < wide; ++j)
    for (int i = 0; i < tall; ++i) {
      const int r = i - m.before_rows, c = j - m.before_cols;
      const double wave =
          std::cos(2 * kPi * (r * std::cos(angle) + c * std::sin(angle)) / wavelength);
      const double weight =
          faded(r < 0 ? -r : r - rows + 1, r < 0 ? m.before_rows : m.after_rows) *
          faded(c < 0 ? -c : c - cols + 1, c < 0 ? m.before_cols : m.after_cols);
      const double value = out[i + static_cast<std::size_t>(j) * tall];
      largest = std::max(largest, std::fabs(value - weight * wave));
    }
  // Burg's estimate of a tone's frequency from 40-odd samples is off by a
  // little, which the forecast's steps add up: a misplaced or unfaded
  // continuation is off by the wave's amplitude.
  EXPECT_LT(largest, 0.01);

  const Vec level(static_cast<std::size_t>(rows) * cols, 2.0);
  ASSERT_TRUE(ondo::forecast_image(level.data(), rows, cols, m, out.data()));
  EXPECT_DOUBLE_EQ(out[0], 2.0 * faded(m.before_rows, m.before_rows) *
                               faded(m.before_cols, m.before_cols));
  EXPECT_EQ(out[m.before_rows + static_cast<std::size_t>(m.before_cols) * tall], 2.0);
}

TEST(Image, AWindowsExtremaAreThoseOfTheWindowAlone) {
  const int rows = 60, cols = 50;
  const Vec z = test_image(rows, cols);
  const ondo::ImageWindow window{7, 5, 41, 33};
  Vec inside;
  for (int j = 0; j < window.cols; ++j)
    for (int i = 0; i < window.rows; ++i)
      inside.push_back(z[(window.first_row + i) +
                         static_cast<std::size_t>(window.first_col + j) * rows]);
  for (bool smooth : {false, true}) {
    const ondo::LineExtrema alone = ondo::count_line_extrema(
        inside.data(), window.rows, window.cols, ondo::ImageEdges::kMirror, smooth);
    const ondo::LineExtrema counted = ondo::count_window_extrema(
        z.data(), rows, window, ondo::ImageEdges::kMirror, smooth);
    ASSERT_TRUE(counted.counted);
    EXPECT_EQ(counted.down_per_line, alone.down_per_line);
    EXPECT_EQ(counted.across_per_line, alone.across_per_line);
    EXPECT_EQ(counted.down_rate, alone.down_rate);
    EXPECT_EQ(counted.across_rate, alone.across_rate);
  }
}
