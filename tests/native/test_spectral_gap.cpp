/*
 * Checks, on made-up power spectra, where the highest band that a gap sets apart begins and how
 * long a mask is placed for it. Most inputs are a flat floor with flat bands on it; the noise test
 * draws its bins instead. Band starts are bin numbers, and the placement tests turn them into
 * frequencies by dividing by the signal length N, whose spectrum has N / 2 + 1 bins.
 */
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
  // Both ends of a band are written, a later band overwrites an earlier one, and last must stay
  // below bins because the write is unchecked.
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
  // The narrow-gap case sits just under its limit: bins 286 to 299 are 14 empty bins, while 5% of
  // the start 300 is 15. A start of 0 means that no band stands apart.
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
    EXPECT_EQ(ondo::highest_band(c.power.data(), bins).start, c.start) << c.what;
}

TEST(SpectralGap, AMeanAtFrequencyZeroNeitherSetsTheScaleNorCountsAsABand) {
  Vec power = spectrum(1001, 0.0, {{300, 360, 1.0}});
  // Against 1e9 the band's power of 1 would be a share of 1e-9, far less than the 1e-4 that is too
  // weak above, so the band would be lost if bin 0 set the scale.
  power[0] = 1e9;
  EXPECT_EQ(ondo::highest_band(power.data(), 1001).start, 300);
}

TEST(SpectralGap, WhiteNoiseShowsNoBand) {
  // Exponentially distributed bins, as a periodogram of white noise has.
  Vec power(1 << 15);
  unsigned state = 12345u;
  for (double &p : power) {
    state = state * 1664525u + 1013904223u;
    // Adding 0.5 keeps the argument strictly between 0 and 1, so the logarithm is finite even when
    // state is 0. The fixed seed gives the same noise on every run.
    p = -std::log((state + 0.5) / 4294967296.0);
  }
  EXPECT_EQ(ondo::highest_band(power.data(), static_cast<int>(power.size())).start, 0);
}

TEST(SpectralGap, TheMasksFirstMinimumLiesAtTheFrequencyAsked) {
  // Half-lengths whose masks' spectra have their first minimum at f,
  // measured on 2^16 frequencies.
  struct Case {
    double f, L;
  };
  // f times L is not constant, about 1.98 at L = 10 and 2.08 at L = 1000, so one fixed ratio could
  // not meet the 0.5% tolerance at both ends.
  for (const Case &c : {Case{0.1976166, 10.0}, Case{0.1537018, 13.0}, Case{0.1012115, 20.0},
                        Case{0.0410919, 50.0}, Case{0.0020752, 1000.0}})
    EXPECT_NEAR(ondo::floor_half_length(c.f), c.L, 0.005 * c.L) << c.f;
  const int N = 2000;
  const double L = ondo::band_half_length(100, N);
  // Bin 100 of 2000 samples is the frequency 0.05, and the band's length is rounded up to a whole
  // number.
  EXPECT_EQ(L, std::ceil(ondo::floor_half_length(0.05)));
}

TEST(SpectralGap, PlacedOnlyLongerThanThePreviousAndWithinReachOfTheRule) {
  const int N = 2000;
  auto placed = [N](const Vec &power, double ruled, double previous) {
    return ondo::band_placement(power.data(), N, ruled, previous).half_length;
  };
  const Vec one = spectrum(N / 2 + 1, 0.0, {{100, 140, 1.0}});
  const double band = ondo::band_half_length(100, N);  // 41
  EXPECT_EQ(placed(one, 30.0, 0.0), band);
  // The comparison with the previous length is strict: an equal one is refused, and 0 means
  // nothing is placed.
  EXPECT_EQ(placed(one, 30.0, band), 0.0);
  // 41 / 5 - 1 is 7.2, and five times that is 36, so the band's 41 lies out of reach.
  EXPECT_EQ(placed(one, band / 5.0 - 1.0, 0.0), 0.0);
  // Above the previous mask's first minimum the spectrum is not read: with
  // the band at 100 out of reach, the one at 50 is placed.
  const Vec two = spectrum(N / 2 + 1, 0.0, {{50, 70, 1.0}, {100, 140, 1.0}});
  EXPECT_EQ(placed(two, 60.0, 0.0), band);
  // A previous length of 45 has its first minimum near 2.05 / 45 = 0.046, or bin 91, which is
  // below the band at 100 but above the one at 50.
  EXPECT_EQ(placed(two, 60.0, 45.0), ondo::band_half_length(50, N));
}

TEST(SpectralGap, ATonesMaskHasItsMinimumOnTheToneASweepsBelowItsStart) {
  const int N = 2000;
  Vec tone = spectrum(N / 2 + 1, 0.0, {{100, 125, 1e-3}});
  // One bin a thousand times stronger than the 25 others makes the band narrow, and the length
  // then aims at bin 110 itself, f = 0.055, without rounding up.
  tone[110] = 1.0;
  const ondo::Placement on_tone = ondo::band_placement(tone.data(), N, 30.0, 0.0);
  EXPECT_TRUE(on_tone.narrow);
  EXPECT_EQ(on_tone.half_length, ondo::floor_half_length(110.0 / N));
  // With 101 equal bins no single one dominates, so the start at 100 sets the length.
  const Vec sweep = spectrum(N / 2 + 1, 0.0, {{100, 200, 1.0}});
  const ondo::Placement below_sweep = ondo::band_placement(sweep.data(), N, 30.0, 0.0);
  EXPECT_FALSE(below_sweep.narrow);
  EXPECT_EQ(below_sweep.half_length, ondo::band_half_length(100, N));
}

}  // namespace
