#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fif/spectral_gap.h"

namespace {

using Vec = std::vector<double>;

// A spectrum of `bins` bins at the floor `level`, with bands of power
// `power` over [first, last].
struct Band {
  int first, last;
  double power;
};
Vec spectrum(int bins, double level, const std::vector<Band> &bands) {
  Vec p(bins, level);
  for (const Band &b : bands)
    for (int k = b.first; k <= b.last; ++k) p[k] = b.power;
  return p;
}

TEST(SpectralGap, HighestBandThatAGapSetsApartStartsWhereItsContentDoes) {
  struct Case {
    const char *what;
    Vec power;
    int start;
  };
  const int bins = 1001;
  const std::vector<Case> cases = {
      {"two bands, a wide gap", spectrum(bins, 0.0, {{100, 140, 1.0}, {300, 360, 1.0}}), 300},
      {"a weaker upper band still stands apart",
       spectrum(bins, 0.0, {{100, 140, 1.0}, {300, 360, 0.01}}), 300},
      {"one band with nothing below it", spectrum(bins, 0.0, {{300, 360, 1.0}}), 300},
      {"a gap narrower than 5% of the band's start joins the bands",
       spectrum(bins, 0.0, {{100, 285, 1.0}, {300, 360, 1.0}}), 100},
      {"a band down to frequency 1 has no gap below", spectrum(bins, 0.0, {{1, 360, 1.0}}), 0},
      {"a floor above the content share leaves no gap",
       spectrum(bins, 1e-4, {{100, 140, 1.0}, {300, 360, 1.0}}), 0},
      {"a trace under the band share stays with the band below",
       spectrum(bins, 0.0, {{100, 140, 1.0}, {300, 360, 1e-4}}), 100},
      {"nothing at all", Vec(bins, 0.0), 0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(ondo::highest_band_start(c.power.data(), bins), c.start) << c.what;
}

TEST(SpectralGap, AMeanAtFrequencyZeroNeitherSetsTheScaleNorCountsAsABand) {
  Vec power = spectrum(1001, 0.0, {{300, 360, 1.0}});
  power[0] = 1e9;
  EXPECT_EQ(ondo::highest_band_start(power.data(), 1001), 300);
}

TEST(SpectralGap, WhiteNoiseShowsNoBand) {
  // Exponentially distributed bins, as a periodogram of white noise has.
  Vec power(1 << 15);
  unsigned state = 12345u;
  for (double &p : power) {
    state = state * 1664525u + 1013904223u;
    p = -std::log((state + 0.5) / 4294967296.0);
  }
  EXPECT_EQ(ondo::highest_band_start(power.data(), static_cast<int>(power.size())), 0);
}

TEST(SpectralGap, TheBandsMaskHasItsFirstMinimumAtTheBandsStart) {
  const int N = 2000;
  const double L = ondo::band_half_length(100, N);
  EXPECT_GE(ondo::kFloorCycles / L, 99.0 / N);
  EXPECT_LE(ondo::kFloorCycles / L, 100.0 / N);
}

TEST(SpectralGap, PlacedOnlyLongerThanThePreviousAndWithinReachOfTheRule) {
  const int N = 2000;
  const Vec one = spectrum(N / 2 + 1, 0.0, {{100, 110, 1.0}});
  const double band = ondo::band_half_length(100, N);  // 41
  EXPECT_EQ(ondo::placed_half_length(one.data(), N, 30.0, 0.0), band);
  EXPECT_EQ(ondo::placed_half_length(one.data(), N, 30.0, band), 0.0);
  EXPECT_EQ(ondo::placed_half_length(one.data(), N, band / 5.0 - 1.0, 0.0), 0.0);
  // Above the previous mask's first minimum the spectrum is not read: with
  // the band at 100 out of reach, the one at 50 is placed.
  const Vec two = spectrum(N / 2 + 1, 0.0, {{50, 60, 1.0}, {100, 110, 1.0}});
  EXPECT_EQ(ondo::placed_half_length(two.data(), N, 60.0, 0.0), band);
  EXPECT_EQ(ondo::placed_half_length(two.data(), N, 60.0, 45.0),
            ondo::band_half_length(50, N));
}

}  // namespace
