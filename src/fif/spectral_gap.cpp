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

int highest_band_start(const double *power, int bins) noexcept {
  const double most = strongest(power, bins);
  const double content = kContentShare * most;
  if (!(content > 0.0)) return 0;
  int k = bins - 1;
  while (k > 0) {
    while (k > 0 && power[k] < content) --k;
    // k is the highest bin of a band: walk down through it until a gap
    // wide enough opens below it.
    int low = k;
    double peak = 0.0;
    for (; k > 0; --k) {
      if (power[k] >= content) {
        low = k;
        peak = std::max(peak, power[k]);
      } else if (wide_gap(k, low)) {
        break;
      }
    }
    if (k == 0) return 0;  // the band reaches down to the slowest content
    if (peak >= kBandShare * most) return low;
  }
  return 0;
}

int bins_below_floor(int N, double previous) noexcept {
  const int bins = N / 2 + 1;
  if (!(previous > 0.0)) return bins;
  return static_cast<int>(std::min<double>(bins, std::floor(kFloorCycles * N / previous)));
}

double band_half_length(int start, int N) noexcept {
  return std::ceil(kFloorCycles * N / start);
}

double placed_half_length(const double *power, int N, double ruled,
                          double previous) noexcept {
  const int start = highest_band_start(power, bins_below_floor(N, previous));
  if (start == 0) return 0.0;
  const double L = band_half_length(start, N);
  return L > previous && L <= kMostLengthening * ruled ? L : 0.0;
}

}  // namespace ondo
