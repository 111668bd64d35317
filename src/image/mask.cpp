// The radially symmetric mask of one IMF and its transfer function.  The
// mask's spectrum at a frequency of the image is the one-dimensional mask's
// of the same half-length at the frequency's radius: read along any
// direction, the image is filtered as a signal is.  (A mask whose values
// are the one-dimensional profile read at each distance from its centre
// is not that: seen along one direction it is the profile summed across
// its chords, narrower in the middle, whose spectrum falls slower and lets
// part of the oscillation its half-length is chosen for through, so that
// one grating came out spread over several IMFs.)  The mask acts on the
// periodic image the transforms see as a circular convolution.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "fftw/half_spectrum.h"
#include "fif/backend.h"
#include "fif/driver_steps.h"
#include "fif/filter_step.h"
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

// The spectrum of the one-dimensional mask w (2h + 1 values), scaled to 1
// at frequency 0, on a fine grid of frequencies, read at any frequency
// (cycles per sample) by linear interpolation between the grid's.
class ProfileSpectrum {
 public:
  // The grid: a power of two of samples, at least kGridPerMask times the
  // mask's length and kGridPerSide times the image's longer side, so that
  // the interpolation is far finer than the image's own frequencies.
  bool make(const double *w, int length, int longer_side, FftPlans &plans) noexcept {
    M_ = 1;
    while (M_ < kGridPerMask * length || M_ < kGridPerSide * longer_side) M_ *= 2;
    HeapArray<double> placed = placed_mask(w, length, M_);
    values_ = heap_alloc<double>(2 * half_spectrum_length(M_));
    if (!placed || !values_ || !plans.real_forward(M_, placed.get(), values_.get()))
      return false;
    const double total = values_[0];
    const std::size_t H = half_spectrum_length(M_);
    for (std::size_t m = 0; m < H; ++m) values_[m] = values_[2 * m] / total;
    return true;
  }

  // The spectrum at frequency nu >= 0; above the highest a line holds (1/2)
  // it stays at its value there.
  double at(double nu) const noexcept {
    const double place = std::fmin(nu, 0.5) * M_;
    const std::size_t m = static_cast<std::size_t>(place);
    if (m >= static_cast<std::size_t>(M_ / 2)) return values_[M_ / 2];
    const double frac = place - static_cast<double>(m);
    return values_[m] + frac * (values_[m + 1] - values_[m]);
  }

 private:
  static constexpr int kGridPerMask = 16;
  static constexpr int kGridPerSide = 8;
  int M_ = 0;
  HeapArray<double> values_;
};

// The frequency, in cycles per sample, of index i of an axis of n samples:
// mirrored, cosine coefficient i of the line of 2n; periodic, frequency i of
// n (or n - i, its conjugate's, past n/2).
double axis_frequency(std::size_t i, int n, ImageEdges edges) noexcept {
  if (edges == ImageEdges::kMirror) return static_cast<double>(i) / (2.0 * n);
  const std::size_t folded = std::min(i, static_cast<std::size_t>(n) - i);
  return static_cast<double>(folded) / n;
}

// The mask's spectrum on the image's frequencies, one real value per
// frequency: the one-dimensional mask's at the frequency's radius, so that
// a plane wave at any angle is filtered as a line of it would be.  The
// spectrum's frequencies lie down its columns (the fast index, rows of the
// image) and across them (the slow one).
HeapArray<double> mask_spectrum(const ProfileSpectrum &profile,
                                const ImageSpectrum &spectrum) noexcept {
  const bool mirror = spectrum.edges == ImageEdges::kMirror;
  const std::size_t down = mirror ? static_cast<std::size_t>(spectrum.rows)
                                  : half_spectrum_length(spectrum.rows);
  HeapArray<double> S = heap_alloc<double>(spectrum.frequencies());
  if (!S) return S;
  double *to = S.get();
  for_each_stretch(spectrum.frequencies(), [&, to, down](std::size_t a, std::size_t b) {
    for (std::size_t k = a; k < b; ++k) {
      const double along = axis_frequency(k % down, spectrum.rows, spectrum.edges);
      const double across = axis_frequency(k / down, spectrum.cols, spectrum.edges);
      to[k] = profile.at(std::sqrt(along * along + across * across));
    }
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
  ProfileSpectrum profile;
  if (!w || !profile.make(w.get(), length, std::max(spectrum.rows, spectrum.cols), plans))
    return false;
  w.reset();
  HeapArray<double> T = mask_spectrum(profile, spectrum);
  if (!T || !find_floor(T.get(), spectrum, transfer.floor)) return false;
  transfer_from_spectrum(T.get(), spectrum.frequencies(), transfer.floor.value);
  transfer.values = std::move(T);
  transfer.length = static_cast<int>(spectrum.frequencies());
  return true;
}

}  // namespace ondo
