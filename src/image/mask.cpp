// The radially symmetric mask of one IMF and its transfer function.  The
// mask's value at distance r from its centre is the one-dimensional mask
// profile of the same half-length read at r (linearly between its
// samples).  It is placed around pixel (0, 0) of the periodic image the
// transforms see, wrapping round where it is longer than that image, so
// that what it does to an image is a circular convolution.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "fftw/half_spectrum.h"
#include "fif/backend.h"
#include "fif/driver_steps.h"
#include "image/image.h"
#include "mask/mask.h"
#include "util/heap.h"
#include "util/parallel.h"

namespace ondo {

std::size_t ImageSpectrum::frequencies() const noexcept {
  const std::size_t c = static_cast<std::size_t>(cols);
  return edges == ImageEdges::kMirror
             ? static_cast<std::size_t>(rows) * c
             : half_spectrum_length(rows) * c;
}

std::size_t ImageSpectrum::coefficients() const noexcept {
  return edges == ImageEdges::kMirror ? frequencies() : 2 * frequencies();
}

namespace {

// The profile w[0 .. 2h] of a mask, read at distance r from its centre h.
struct Profile {
  const double *w;
  int h;

  double at(double r) const noexcept {
    if (r > h) return 0.0;
    const int i = static_cast<int>(r);
    if (i == h) return w[2 * h];
    const double frac = r - i;
    return w[h + i] + frac * (w[h + i + 1] - w[h + i]);
  }
};

// Offsets o in [-h, h] with o mod period == p, from the lowest.
struct Congruent {
  long first;
  long last;
};

Congruent offsets_at(int p, int h, long period) noexcept {
  // The lowest o = p + t * period >= -h, and the highest <= h.
  const long low = -static_cast<long>(h) - p;
  const long t_first = low >= 0 ? (low + period - 1) / period : -((-low) / period);
  const long high = static_cast<long>(h) - p;
  const long t_last = high >= 0 ? high / period : -((-high + period - 1) / period);
  return Congruent{p + t_first * period, p + t_last * period};
}

// The mask folded onto a grid of places 0 .. places_down - 1 by 0 ..
// places_across - 1 (column-major), wrapping round with the periods given:
// place (i, j) holds the sum of the mask at every offset (x, y) with
// x mod period_down = i and y mod period_across = j.  Each place sums its
// offsets in a fixed order (y, then x, ascending), whatever the threads.
HeapArray<double> folded_mask(const Profile &profile, int places_down,
                              int places_across, long period_down,
                              long period_across) noexcept {
  const std::size_t down = static_cast<std::size_t>(places_down);
  const std::size_t count = down * static_cast<std::size_t>(places_across);
  HeapArray<double> grid = heap_alloc<double>(count);
  if (!grid) return grid;
  double *g = grid.get();
  const int h = profile.h;
  for_each_stretch(count, [&, g, down](std::size_t a, std::size_t b) {
    std::fill(g + a, g + b, 0.0);
    for (std::size_t place = a; place < b; ++place) {
      const int i = static_cast<int>(place % down);
      const int j = static_cast<int>(place / down);
      const Congruent ys = offsets_at(j, h, period_across);
      const Congruent xs = offsets_at(i, h, period_down);
      double sum = 0.0;
      for (long y = ys.first; y <= ys.last; y += period_across)
        for (long x = xs.first; x <= xs.last; x += period_down) {
          const double r = std::sqrt(static_cast<double>(x * x + y * y));
          sum += profile.at(r);
        }
      g[place] = sum;
    }
  });
  return grid;
}

// The mask's spectrum on the image's frequencies, scaled to 1 at frequency
// 0 (the mask's sum), one real value per frequency.
HeapArray<double> mask_spectrum(const Profile &profile,
                                const ImageSpectrum &spectrum,
                                FftPlans &plans) noexcept {
  const int rows = spectrum.rows;
  const int cols = spectrum.cols;
  HeapArray<double> S = heap_alloc<double>(spectrum.frequencies());
  if (!S) return S;
  if (spectrum.edges == ImageEdges::kMirror) {
    // The mask on the mirrored image of 2 rows x 2 cols is even, so its
    // spectrum there is the whole-sample cosine transform of its places
    // 0 .. rows by 0 .. cols; the frequencies below rows and cols are the
    // image's.
    HeapArray<double> q = folded_mask(profile, rows + 1, cols + 1, 2L * rows, 2L * cols);
    if (!q || !plans.cosine_2d(Cosine::kWhole, cols + 1, rows + 1, q.get(), q.get()))
      return nullptr;
    const std::size_t r = static_cast<std::size_t>(rows);
    const double *from = q.get();
    double *to = S.get();
    const double total = q[0];
    for_each_stretch(spectrum.frequencies(), [=](std::size_t a, std::size_t b) {
      for (std::size_t k = a; k < b; ++k)
        to[k] = from[(k / r) * (r + 1) + k % r] / total;
    });
    return S;
  }
  HeapArray<double> grid = folded_mask(profile, rows, cols, rows, cols);
  HeapArray<double> half = heap_alloc<double>(2 * spectrum.frequencies());
  if (!grid || !half || !plans.real_forward_2d(cols, rows, grid.get(), half.get()))
    return nullptr;
  const double *from = half.get();
  double *to = S.get();
  const double total = half[0];
  for_each_stretch(spectrum.frequencies(), [=](std::size_t a, std::size_t b) {
    for (std::size_t k = a; k < b; ++k) to[k] = from[2 * k] / total;
  });
  return S;
}

// The floor of S: its first minimum along the longer axis (frequency 0 up
// to the highest the axis holds once), found as the one-dimensional filter
// finds it on its half spectrum.  False when the axis cannot be copied.
bool find_floor(const double *S, const ImageSpectrum &spectrum,
                SpectralFloor &floor) noexcept {
  const bool mirror = spectrum.edges == ImageEdges::kMirror;
  const std::size_t down = mirror ? static_cast<std::size_t>(spectrum.rows)
                                  : half_spectrum_length(spectrum.rows);
  const bool along_rows = spectrum.rows >= spectrum.cols;
  const int n = along_rows ? spectrum.rows : spectrum.cols;
  const std::size_t step = along_rows ? 1 : down;
  const int last = mirror ? n - 1 : half_spectrum_scan_end(n);
  HeapArray<double> axis = heap_alloc<double>(static_cast<std::size_t>(last) + 1);
  if (!axis) return false;
  for (int i = 0; i <= last; ++i) axis[i] = S[static_cast<std::size_t>(i) * step];
  floor = spectral_floor(axis.get(), last);
  return true;
}

}  // namespace

bool image_transfer_function(double L, const ImageSpectrum &spectrum,
                             FftPlans &plans, Transfer &transfer) noexcept {
  int length = 0;
  HeapArray<double> w(imf_mask(L, length));
  if (!w) return false;
  const Profile profile{w.get(), length / 2};
  HeapArray<double> T = mask_spectrum(profile, spectrum, plans);
  if (!T || !find_floor(T.get(), spectrum, transfer.floor)) return false;
  transfer_from_spectrum(T.get(), spectrum.frequencies(), transfer.floor.value);
  transfer.values = std::move(T);
  transfer.length = static_cast<int>(spectrum.frequencies());
  return true;
}

}  // namespace ondo
