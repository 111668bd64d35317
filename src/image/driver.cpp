// The decomposition of an image: one IMF after another, each the part of
// the residual that its mask's high-pass filter lets through, with the
// residual's spectrum carried from one IMF to the next.  Per IMF: the
// extrema of the residual's lines, the mask's transform, the convergence
// sums, and one inverse transform.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <utility>

#include "fftw/half_spectrum.h"
#include "fif/driver_steps.h"
#include "fif/imf_chain.h"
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

// Whether the lines still oscillate enough for another IMF.
bool oscillates(const LineExtrema &lines, int stop_extrema) noexcept {
  return lines.down_per_line > stop_extrema || lines.across_per_line > stop_extrema;
}

// The largest |x[i]|, i < n (NaN never counts).
double largest_magnitude(const double *x, std::size_t n) noexcept {
  double largest = 0.0;
  for (std::size_t i = 0; i < n; ++i) largest = std::fmax(largest, std::fabs(x[i]));
  return largest;
}

// Mask radii are held to this many of the image's periods (twice its size
// mirrored): folded onto the image, a longer mask is all but level already,
// so its filter takes all but the mean, and its cost grows with its area.
constexpr double kLongestMaskPeriods = 2.0;

struct Run {
  const ImageSpectrum spectrum;
  const Options &options;
  Observer *observer;
  FftPlans plans;
  HeapArray<double> x;  // the residual's pixels
  HeapArray<double> C;  // the residual's coefficients
  // Pixels of the residual at most this large are rounding: one without
  // any larger is not decomposed further.
  double negligible;

  // Takes the IMF of the residual with a mask of half-length L into the
  // record; false on failure or a stop.
  bool take_imf(double L, ImfNode &record) noexcept;
  int imfs(ImfNode &head, bool &complete) noexcept;
  // Tells the observer that IMF k (from 1), of half-length L, is complete,
  // with the extrema per line left: the decomposition ends when they fall
  // to stop_extrema or the mask nears the longer side, as a signal's ends
  // when its extrema run out or its mask nears its length.
  void report_imf(int k, double L, const LineExtrema &left) const noexcept {
    if (!observer) return;
    const double extrema = std::ceil(std::max(left.down_per_line, left.across_per_line));
    observer->imf_done(ImfDone{k, L, static_cast<int>(extrema),
                               std::max(spectrum.rows, spectrum.cols)});
  }
};

bool Run::take_imf(double L, ImfNode &record) noexcept {
  Transfer transfer;
  if (!image_transfer_function(L, spectrum, plans, transfer)) return false;
  record.min_index = transfer.floor.index;
  record.min_value = transfer.floor.value;
  HeapArray<double> T = std::move(transfer.values);
  const bool mirror = spectrum.edges == ImageEdges::kMirror;
  const ImageWeights weights{spectrum, mirror ? static_cast<std::size_t>(spectrum.rows)
                                              : half_spectrum_length(spectrum.rows)};
  const FilterControls controls{options.tolerance, options.max_iterations, observer};
  int F = 0;
  {
    PowerSums sums;
    const double *coefficients = C.get();
    if (!sums.start(1, [coefficients](int) { return coefficients; }, T.get(),
                    SpectrumShape{spectrum.frequencies(), !mirror}, weights))
      return false;
    F = converged_power(sums, controls);
  }
  if (F == 0) return false;
  HeapArray<double> Y = heap_alloc<double>(spectrum.coefficients());
  if (!Y) return false;
  split_coefficients(spectrum, T.get(), C.get(), F, Y.get());
  T.reset();
  const std::size_t pixels = static_cast<std::size_t>(spectrum.rows) * spectrum.cols;
  HeapArray<double> y = heap_alloc_exact<double>(pixels);
  if (!y || !inverse(spectrum, Y.get(), y.get(), plans)) return false;
  double *r = x.get();
  const double *imf = y.get();
  for_each_stretch(pixels, [r, imf](std::size_t a, std::size_t b) {
    for (std::size_t i = a; i < b; ++i) r[i] = r[i] - imf[i];
  });
  record.iterations = F;
  record.values = y.release();
  return true;
}

// The IMFs into the chain from head; the record after the last holds the
// residual.  Returns the number of IMFs.
int Run::imfs(ImfNode &head, bool &complete) noexcept {
  complete = false;
  const std::size_t pixels = static_cast<std::size_t>(spectrum.rows) * spectrum.cols;
  ImfNode *record = &head;
  double previous_L = 0.0;
  const double periods = spectrum.edges == ImageEdges::kMirror ? 2.0 : 1.0;
  const double longest_mask =
      std::round(kLongestMaskPeriods * periods * std::max(spectrum.rows, spectrum.cols));
  for (int k = 0;; ++k) {
    const LineExtrema lines = count_line_extrema(x.get(), spectrum.rows, spectrum.cols,
                                                 spectrum.edges);
    if (!lines.counted) return k;
    if (k > 0) report_imf(k, previous_L, lines);
    const bool significant = largest_magnitude(x.get(), pixels) > negligible;
    if (!(k < options.max_imfs && significant &&
          oscillates(lines, options.stop_extrema))) {
      record->values = heap_alloc_exact<double>(pixels).release();
      if (!record->values) return k;
      copy_spread(x.get(), pixels, record->values);
      complete = true;
      return k;
    }
    if (observer && !observer->keep_going()) return k;
    double L = lengthened_half_length(image_half_length(lines, options.mask_factor), k,
                                      previous_L, options);
    L = std::fmin(L, longest_mask);
    previous_L = L;
    record->mask_length = L;
    if (!take_imf(L, *record) || !append_record(*record)) return k;
    record = record->next;
  }
}

}  // namespace

ImageDecomposition extract_image_imfs(const double *z, int rows, int cols,
                                      const Options &options, ImageEdges edges,
                                      Observer *observer) noexcept {
  ImageDecomposition out{ImfNode{}, 0, false};
  if (!z || rows < 2 || cols < 2 ||
      static_cast<long long>(rows) * cols > 2147483647LL)
    return out;
  // Declared first, so that it goes last, when every scratch block of the
  // decomposition has been released into it.
  BlockCache long_blocks;
  Run run{ImageSpectrum{rows, cols, edges}, options, observer, {}, nullptr, nullptr,
          0.0};
  const std::size_t pixels = static_cast<std::size_t>(rows) * cols;
  run.x = heap_alloc<double>(pixels);
  run.C = heap_alloc<double>(run.spectrum.coefficients());
  if (!run.x || !run.C) return out;
  copy_spread(z, pixels, run.x.get());
  run.negligible = kSignificance * largest_magnitude(z, pixels);
  if (!forward(run.spectrum, run.x.get(), run.C.get(), run.plans)) return out;
  out.nimf = run.imfs(out.head, out.complete);
  return out;
}

}  // namespace ondo
