#include "fif/spectral_gap.h"

#include <algorithm>
#include <cmath>

namespace ondo {

namespace {

// The strongest bin from frequency 1 up: a trend's mean at frequency 0
// says nothing of the bands.
double strongest(const double *power, int bins) noexcept {
  double most = 0.0;
  for (int k = 1; k < bins; ++k) most = std::max(most, power[k]);
  return most;
}

}  // namespace

void hann_windowed(const double *x, int n, double *windowed) noexcept {
  const double step = 2.0 * M_PI / n;
  for (int i = 0; i < n; ++i) windowed[i] = x[i] * (0.5 - 0.5 * std::cos(step * i));
}

namespace {

// Whether the bins k .. low - 1, all below the content share, make a gap
// under content that starts at bin `low`.
bool wide_gap(int k, int low) noexcept {
  return low - k >= std::max(kGapBins, static_cast<int>(std::ceil(kGapShare * low)));
}

}  // namespace

BandEdges highest_band(const double *power, int bins) noexcept {
  const double most = strongest(power, bins);
  const double content = kContentShare * most;
  if (!(content > 0.0)) return BandEdges{};
  int k = bins - 1;
  while (k > 0) {
    while (k > 0 && power[k] < content) --k;
    // k is the highest bin of a band: walk down through it until a gap
    // wide enough opens below it.
    const int top = k;
    int low = k;
    int peak = k;
    for (; k > 0; --k) {
      if (power[k] >= content) {
        low = k;
        if (power[k] > power[peak]) peak = k;
      } else if (wide_gap(k, low)) {
        break;
      }
    }
    if (k == 0) return BandEdges{};  // the band reaches the slowest content
    if (power[peak] >= kBandShare * most) return BandEdges{low, top, peak};
  }
  return BandEdges{};
}

int bins_below_floor(int N, double previous) noexcept {
  const int bins = N / 2 + 1;
  if (!(previous > 0.0)) return bins;
  const double floor_bin = N * (kFloorCycles - kFloorShortfall / previous) / previous;
  return static_cast<int>(std::min<double>(bins, std::floor(floor_bin)));
}

double floor_half_length(double f) noexcept {
  const double discriminant = kFloorCycles * kFloorCycles - 4.0 * f * kFloorShortfall;
  return (kFloorCycles + std::sqrt(std::max(discriminant, 0.0))) / (2.0 * f);
}

double band_half_length(int bin, int N) noexcept {
  return std::ceil(floor_half_length(static_cast<double>(bin) / N));
}

Placement band_placement(const double *power, int N, double ruled,
                         double previous) noexcept {
  const BandEdges band = highest_band(power, bins_below_floor(N, previous));
  if (band.start == 0) return Placement{};
  const bool narrow = band.top <= kNarrowBand * band.start;
  // A tone's first minimum is put on its strongest bin as closely as a
  // fractional half-length allows; a sweep's at or below its start.
  const double L = narrow ? floor_half_length(static_cast<double>(band.strongest) / N)
                          : band_half_length(band.start, N);
  if (!(L > previous && L <= kMostLengthening * ruled)) return Placement{};
  return Placement{L, narrow};
}

}  // namespace ondo
