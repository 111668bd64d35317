// Fast Iterative Filtering of images: the IMFs of a matrix of samples, each
// taken by a radially symmetric mask built from the one-dimensional mask
// profile and applied by two-dimensional transforms.
//
// The image is a column-major matrix of `rows` x `cols` doubles.  Its edges
// are treated as `edges` says: kMirror reads it as one quarter of an image
// of twice its size mirrored about its last row and column (the cosine
// transforms of FFTW do this without forming the larger image), kPeriodic
// as one period of an image that repeats in both directions.
#ifndef ONDO_IMAGE_IMAGE_H
#define ONDO_IMAGE_IMAGE_H

#include <atomic>
#include <cstddef>

#include "fftw/fftw.h"
#include "fif/backend.h"
#include "fif/driver.h"
#include "fif/options.h"
#include "ondo.h"

namespace ondo {

enum class ImageEdges { kMirror, kPeriodic };

// How often the image's lines change direction: along its columns (down,
// each column a line) and along its rows (across), as extrema per pixel and
// as the mean number of extrema per line.  A line is read as its edges
// make it periodic; mirrored, only the extrema of the line itself count,
// not the turns where it meets its mirror image.
struct LineExtrema {
  bool counted;  // false when a scratch line could not be allocated
  double down_rate;
  double across_rate;
  double down_per_line;
  double across_per_line;
};

// A rectangle of an image: its first row and column (0-based) and its
// size.  An image continued past its edges is decomposed whole, but its
// extrema are counted on the image itself.
struct ImageWindow {
  int first_row;
  int first_col;
  int rows;
  int cols;
};

// Counts the extrema of every column and every row of x, each line read
// as its edges make it periodic, with the one-dimensional extremum finder;
// with `smooth`, each line is smoothed first by the window a signal's residual is
// (smooth_residual()), so that what a mask of kSmoothingHalfLength or more
// left of faster oscillations does not count.
LineExtrema count_line_extrema(const double *x, int rows, int cols,
                               ImageEdges edges, bool smooth = false) noexcept;

// count_line_extrema() of the columns and rows of `window` of x, an image
// of `rows` rows: the rates are per pixel of the window, and its lines are
// read as its edges make them periodic.
LineExtrema count_window_extrema(const double *x, int rows, const ImageWindow &window,
                                 ImageEdges edges, bool smooth) noexcept;

// The lines added before and after an image's rows and its columns.
struct ImageMargins {
  int before_rows;
  int after_rows;
  int before_cols;
  int after_cols;
};

// The image z (rows x cols, column-major) continued past its edges into
// `out` ((before_rows + rows + after_rows) x (before_cols + cols +
// after_cols)): each column by the forecasts, up and down, of the
// autoregressive model Akaike's criterion picks among its Burg fits (or the
// lowest order that predicts it exactly), then each row of that taller
// image left and right likewise; each forecast fades under a half cosine
// to 0 at its far end.  A line shorter than 8 values or level continues as
// its end values, faded.  False when memory runs out.
bool forecast_image(const double *z, int rows, int cols, const ImageMargins &margins,
                    double *out) noexcept;

// The largest |x[i]|, i < n (NaN never counts).
double largest_magnitude(const double *x, std::size_t n) noexcept;

// The mask half-length (radius in pixels) for lines that change direction
// at these rates: `factor` times the wavelength 2 / sqrt(down_rate^2 +
// across_rate^2), rounded.  For a plane wave that is its wavelength at any
// angle: along the rows it reads 2/across_rate = wavelength / |cos θ|,
// along the columns wavelength / |sin θ|.
double image_half_length(const LineExtrema &lines, double factor) noexcept;

// The spectral coefficients the filter works on: rows x cols cosine
// coefficients (kMirror), or the half spectrum of cols x (rows/2 + 1)
// complex values, as 2 doubles each (kPeriodic).
struct ImageSpectrum {
  int rows;
  int cols;
  ImageEdges edges;

  std::size_t frequencies() const noexcept;   // values of the transfer function
  std::size_t coefficients() const noexcept;  // doubles of a spectrum
};

// The transfer function 1 - S of the radially symmetric mask of
// half-length L on the image's spectrum, one value per frequency (its
// length), S being the mask's spectrum (scaled to 1 at frequency 0)
// lowered by its floor: its first minimum along the longer axis.  False
// when an allocation or a transform fails.
bool image_transfer_function(double L, const ImageSpectrum &spectrum,
                             FftPlans &plans, Transfer &transfer) noexcept;

// The spectral work of an image's IMFs for the decomposition driver: each
// mask built from its half-length on the image's spectrum
// (image_transfer_function(), its radius held to kLongestMaskPeriods of
// the image's periods), the convergence sums over the image's own weight
// table, and the residual's coefficients carried from one IMF to the next.
// The channels are images of the spectrum's shape.
class ImageBackend final : public SpectralBackend {
 public:
  explicit ImageBackend(ImageSpectrum spectrum) noexcept : spectrum_(spectrum) {}

  bool builds_masks() const noexcept override { return true; }
  bool prepare_half_length(double L, const FilterControls &controls,
                           Transfer &transfer) noexcept override;
  // Masks are built here, never placed by the driver.
  bool prepare(HeapArray<double>, int, const FilterControls &,
               Transfer &) noexcept override {
    return false;
  }
  FilterStep apply(Transfer &transfer, ChannelBlocks &signals,
                   const FilterControls &controls,
                   ChannelBlocks &filtered) noexcept override;
  bool holds_residual() const noexcept override { return carried_; }

 private:
  ImageSpectrum spectrum_;
  FftPlans plans_;
  ChannelBlocks coefficients_;  // the residuals' coefficients
  bool carried_ = false;
};

// An image's extrema as the driver reads them: the extrema per line of its
// columns and of its rows (count_line_extrema()), the larger rounded up
// against the stop, and image_half_length() as the mask rule; the lines
// are smoothed first after a mask a signal's residual would be smoothed
// after.  A residual
// without a significant pixel, or whose lines are level, has none: the
// decomposition has ended by itself (ended()).
class LineCounter final : public ExtremumCounter {
 public:
  LineCounter(int rows, int cols, ImageEdges edges) noexcept
      : LineCounter(rows, ImageWindow{0, 0, rows, cols}, edges) {}
  // The extrema of `counted` of an image of `rows` rows, its lines read as
  // `edges` make them periodic.
  LineCounter(int rows, ImageWindow counted, ImageEdges edges) noexcept
      : rows_(rows), counted_(counted), edges_(edges) {}

  ExtremumReading read(const double *x, int n, double L,
                       const Options &options) noexcept override;
  int counted_length(int) const noexcept override {
    return counted_.rows > counted_.cols ? counted_.rows : counted_.cols;
  }
  bool ended() const noexcept { return ended_.load(); }

 private:
  int rows_;
  ImageWindow counted_;
  ImageEdges edges_;
  std::atomic<bool> ended_{false};  // channels are read on several threads
};

struct ImageDecomposition {
  ImfNode head;   // nimf IMF records, then a record holding the residual
  int nimf;
  bool complete;  // false when an allocation or a transform failed, or the
                  // observer asked to stop: the chain holds what was done
};

// Decomposes the image z (rows x cols, each at least 2; left as it is) on
// the decomposition driver (extract_imfs()) with the options' max_imfs,
// tolerance, max_iterations, mask_factor, growth_factor and stop_extrema:
// IMFs are taken while more than stop_extrema extrema per line remain
// along the columns or along the rows, and the residual is z less the
// IMFs (subtract_imfs()).  With `counted` smaller than the image (an image
// continued past its edges, kPeriodic), the extrema, and so the masks and
// the stop, are those of `counted` alone, each of its lines read as
// mirrored about its ends.  The caller releases the chain (release_chain).
ImageDecomposition extract_image_imfs(const double *z, int rows, int cols,
                                      const Options &options, ImageEdges edges,
                                      Observer *observer,
                                      ImageWindow counted = ImageWindow{}) noexcept;

}  // namespace ondo

#endif
