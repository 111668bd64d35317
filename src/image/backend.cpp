// The decomposition of an image on the driver: the image backend's
// spectral work (per IMF the mask's transform, the convergence sums and
// one inverse transform, the residual's coefficients carried from one IMF
// to the next) and the entry that runs the driver with it.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <utility>

#include "fftw/half_spectrum.h"
#include "fif/driver_steps.h"
#include "fif/imf_chain.h"
#include "host/residual.h"
#include "image/image.h"
#include "util/block_cache.h"
#include "util/heap.h"
#include "util/parallel.h"

namespace ondo {
namespace {

// The weight table of the image's spectrum for the convergence sums: how
// many frequencies of the whole spectrum of the periodic image each of its
// frequencies stands for.  Mirrored, the cosine coefficient (i, j) stands
// for (±i, ±j) of the image of twice the size, so 1, 2 or 4; periodic, a
// frequency of the half spectrum stands for itself and its conjugate
// unless its own conjugate lies in the half, at fast frequency 0 and
// rows/2.
struct ImageWeights {
  ImageSpectrum spectrum;
  std::size_t down;  // frequencies along a column

  double operator()(std::size_t f) const noexcept {
    const std::size_t i = f % down;
    if (spectrum.edges == ImageEdges::kMirror)
      return (i == 0 ? 1.0 : 2.0) * (f < down ? 1.0 : 2.0);
    const bool own_conjugate =
        i == 0 || (spectrum.rows % 2 == 0 && i == down - 1);
    return own_conjugate ? 1.0 : 2.0;
  }
};

// The spectrum's coefficient k belongs to frequency frequency(k): one real
// coefficient each mirrored, a (re, im) pair periodic.
inline std::size_t frequency(const ImageSpectrum &spectrum, std::size_t k) noexcept {
  return spectrum.edges == ImageEdges::kMirror ? k : k / 2;
}

// t^F by repeated squaring: the same bits wherever it is computed.
double power_of(double t, int F) noexcept {
  double result = 1.0;
  for (double factor = t; F > 0; F /= 2, factor = factor * factor)
    if (F % 2 == 1) result = result * factor;
  return result;
}

// Y = C T^F and C = C - Y, coefficient by coefficient.
void split_coefficients(const ImageSpectrum &spectrum, const double *T, double *C,
                        int F, double *Y) noexcept {
  for_each_stretch(spectrum.coefficients(), [&spectrum, T, C, F, Y](std::size_t a, std::size_t b) {
    for (std::size_t k = a; k < b; ++k) {
      const double t = T[frequency(spectrum, k)];
      const double y = t == 1.0 ? C[k] : C[k] * power_of(t, F);
      Y[k] = y;
      C[k] = C[k] - y;
    }
  });
}

// The image's forward transform into C (x is left as it was).
bool forward(const ImageSpectrum &s, double *x, double *C, FftPlans &plans) noexcept {
  if (s.edges == ImageEdges::kMirror)
    return plans.cosine_2d(Cosine::kEven, s.cols, s.rows, x, C);
  return plans.real_forward_2d(s.cols, s.rows, x, C);
}

// The image whose coefficients are Y (overwritten), into y.
bool inverse(const ImageSpectrum &s, double *Y, double *y, FftPlans &plans) noexcept {
  const bool mirror = s.edges == ImageEdges::kMirror;
  const bool done = mirror ? plans.cosine_2d(Cosine::kEvenInverse, s.cols, s.rows, Y, y)
                           : plans.real_inverse_2d(s.cols, s.rows, Y, y);
  if (!done) return false;
  const double scale = (mirror ? 4.0 : 1.0) * s.rows * s.cols;
  const std::size_t pixels = static_cast<std::size_t>(s.rows) * s.cols;
  for_each_stretch(pixels, [y, scale](std::size_t a, std::size_t b) {
    for (std::size_t i = a; i < b; ++i) y[i] = y[i] / scale;
  });
  return true;
}

// Mask radii are held to this many of the image's periods (twice its size
// mirrored): a longer mask's spectrum is all but zero at every frequency of
// the image but 0, so its filter takes all but the mean, and the grid its
// spectrum is read from grows with it.
constexpr double kLongestMaskPeriods = 2.0;

// The image's coefficients from its pixels (taken over), or null.
HeapArray<double> coefficients_of(const ImageSpectrum &s, HeapArray<double> pixels,
                                  FftPlans &plans) noexcept {
  if (!pixels) return pixels;
  if (s.edges == ImageEdges::kMirror)
    return forward(s, pixels.get(), pixels.get(), plans) ? std::move(pixels) : nullptr;
  HeapArray<double> C = heap_alloc<double>(s.coefficients());
  if (!C || !forward(s, pixels.get(), C.get(), plans)) return nullptr;
  return C;
}

// The record after the last IMF of the chain from head.
ImfNode &record_after(ImfNode &head, int count) noexcept {
  ImfNode *record = &head;
  for (int k = 0; k < count; ++k) record = record->next;
  return *record;
}

// The residual record's values: z less the IMFs of the chain.  False when
// they cannot be allocated.
bool residual_into(const double *z, std::size_t pixels, ImfNode &head,
                   int count) noexcept {
  HeapArray<const double *> imfs = heap_alloc<const double *>(count > 0 ? count : 1);
  HeapArray<double> residual = heap_alloc_exact<double>(pixels);
  if (!imfs || !residual) return false;
  ImfNode *record = &head;
  for (int k = 0; k < count; ++k, record = record->next) imfs[k] = record->values;
  subtract_imfs<double>(z, imfs.get(), count, 1, pixels, residual.get());
  std::free(record->values);
  record->values = residual.release();
  return true;
}

}  // namespace

bool ImageBackend::prepare_half_length(double L, const FilterControls &,
                                       Transfer &transfer) noexcept {
  const double periods = spectrum_.edges == ImageEdges::kMirror ? 2.0 : 1.0;
  const double longest_mask = std::round(kLongestMaskPeriods * periods *
                                         std::max(spectrum_.rows, spectrum_.cols));
  return image_transfer_function(std::fmin(L, longest_mask), spectrum_, plans_, transfer);
}

// Each channel's IMF is the inverse transform of its coefficients C T^F;
// C less those is the residual's, kept for the next IMF.
FilterStep ImageBackend::apply(Transfer &transfer, ChannelBlocks &signals,
                               const FilterControls &controls,
                               ChannelBlocks &filtered) noexcept {
  FilterStep step;
  const int channels = signals.count();
  const bool continues = carried_ && controls.continues_last;
  carried_ = false;
  if (!continues && !coefficients_.reset(channels)) return step;
  for (int c = 0; c < channels; ++c) {
    if (!continues) coefficients_[c] = coefficients_of(spectrum_, std::move(signals[c]), plans_);
    if (!coefficients_[c]) return step;
  }
  step.floored = true;
  step.floor = transfer.floor;
  const bool mirror = spectrum_.edges == ImageEdges::kMirror;
  const ImageWeights weights{spectrum_, mirror ? static_cast<std::size_t>(spectrum_.rows)
                                               : half_spectrum_length(spectrum_.rows)};
  const double *T = transfer.values.get();
  int F = 0;
  {
    PowerSums sums;
    if (!sums.start(channels, [this](int c) { return coefficients_[c].get(); }, T,
                    SpectrumShape{spectrum_.frequencies(), !mirror}, weights))
      return step;
    F = converged_power(sums, controls);
  }
  if (F == 0 || !filtered.reset(channels)) return step;
  const std::size_t pixels = static_cast<std::size_t>(spectrum_.rows) * spectrum_.cols;
  for (int c = 0; c < channels; ++c) {
    HeapArray<double> Y = heap_alloc<double>(spectrum_.coefficients());
    if (!Y) return step;
    split_coefficients(spectrum_, T, coefficients_[c].get(), F, Y.get());
    filtered[c] = heap_alloc<double>(pixels);
    if (!filtered[c] || !inverse(spectrum_, Y.get(), filtered[c].get(), plans_)) return step;
  }
  carried_ = true;
  step.iterations = F;
  return step;
}

// The driver's records hold the IMFs; the residual record is made here
// from z, as the residuals of signals are, once the decomposition has
// ended by itself: when its residual record holds values, when the
// counter read an end, or when the image is all zeros.
ImageDecomposition extract_image_imfs(const double *z, int rows, int cols,
                                      const Options &options, ImageEdges edges,
                                      Observer *observer, ImageWindow counted) noexcept {
  ImageDecomposition out{ImfNode{}, 0, false};
  if (!z || rows < 2 || cols < 2 ||
      static_cast<long long>(rows) * cols > 2147483647LL)
    return out;
  // Declared first, so that it goes last, when every scratch block of the
  // decomposition has been released into it.
  BlockCache long_blocks;
  const std::size_t pixels = static_cast<std::size_t>(rows) * cols;
  HeapArray<double> x = heap_alloc<double>(pixels);
  if (!x) return out;
  copy_spread(z, pixels, x.get());
  ImageBackend backend(ImageSpectrum{rows, cols, edges});
  const bool whole = counted.rows == 0 ||
                     (counted.rows == rows && counted.cols == cols);
  LineCounter counter(rows, whole ? ImageWindow{0, 0, rows, cols} : counted,
                      whole ? edges : ImageEdges::kMirror);
  const Decomposition d =
      extract_imfs(SignalSet{x.get(), static_cast<int>(pixels), 1}, options, backend,
                   observer, ExtremumPolicy{JointRule::kShortest, nullptr, &counter});
  out.head = d.head;
  out.nimf = d.count;
  ImfNode &last = record_after(out.head, out.nimf);
  const bool ended = last.values || counter.ended() ||
                     largest_magnitude(z, pixels) == 0.0;
  out.complete = ended && residual_into(z, pixels, out.head, out.nimf);
  return out;
}

}  // namespace ondo
