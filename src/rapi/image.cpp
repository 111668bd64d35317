// fif2d()'s native half.  R has checked the image and the controls; this
// decomposes the image with progress and Ctrl-C as for one signal, and
// returns list(imfs, residual, nimf, iterations, mask_length): the IMFs as
// a rows x cols x nimf array, the residual as a rows x cols matrix; run as
// host/run.h runs every decomposition for R.
#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>

#include "host/result.h"
#include "host/run.h"
#include "host/signal.h"
#include "image/image.h"
#include "rapi/controls.h"
#include "rapi/routines.h"
#include "rapi/watched.h"

namespace ondo {
namespace {

ImageEdges edges_from(SEXP controls) {
  static const char *const names[] = {"mirror", "periodic"};
  return choice_control(controls, "boundary", names, 2) == 0 ? ImageEdges::kMirror
                                                          : ImageEdges::kPeriodic;
}

// The pixels whose extrema are counted, from the control `counted`: the
// first row and column (0-based), the rows and the columns, inside the
// image.
ImageWindow counted_from(SEXP controls, int rows, int cols) {
  SEXP counted = control(controls, "counted");
  if (TYPEOF(counted) != INTSXP || XLENGTH(counted) != 4)
    Rf_error("ONDO: control `counted` must be 4 integers");
  const int *w = INTEGER(counted);
  if (w[0] < 0 || w[1] < 0 || w[2] < 3 || w[3] < 3 || w[2] > rows - w[0] ||
      w[3] > cols - w[1])
    Rf_error("ONDO: control `counted` must be a window of at least 3 x 3 pixels "
             "inside the image");
  return ImageWindow{w[0], w[1], w[2], w[3]};
}

struct ImageLayout {
  int rows;
  int cols;
};

// Moves the records' values into the IMF array and the residual matrix,
// releasing each as it is copied.  A complete image decomposition has a
// record with values for each IMF and one more for the residual.
SEXP build_image_result(void *layout, ImfNode &head, int nimf, int * /*filled*/) {
  const ImageLayout &image = *static_cast<const ImageLayout *>(layout);
  const std::size_t pixels = static_cast<std::size_t>(image.rows) * image.cols;
  SEXP imfs = Rf_protect(Rf_alloc3DArray(REALSXP, image.rows, image.cols, nimf));
  SEXP residual = Rf_protect(Rf_allocMatrix(REALSXP, image.rows, image.cols));
  ImfNode *rest = move_records_into(REAL(imfs), head, nimf, pixels, 1, nimf, nullptr);
  move_records_into(REAL(residual), *rest, 1, pixels, 1, 1, nullptr);
  name_imfs(imfs, nimf, 2, 3);
  SEXP list = imf_list_with_details(imfs, residual, &head, nimf);
  Rf_unprotect(2);
  return list;
}

}  // namespace
}  // namespace ondo

extern "C" SEXP ondo_decompose_image(SEXP z, SEXP controls) {
  SEXP dims = Rf_getAttrib(z, R_DimSymbol);
  if (!Rf_isReal(z) || Rf_length(dims) != 2 || INTEGER(dims)[0] < 2 ||
      INTEGER(dims)[1] < 2 || XLENGTH(z) > ondo::kMostSamples)
    Rf_error("ONDO: z must be a double matrix of at least 2 x 2 and at most "
             "2^31 - 1 values");
  const int rows = INTEGER(dims)[0];
  const int cols = INTEGER(dims)[1];
  const ondo::Options options = ondo::options_from(controls);
  const ondo::ImageEdges edges = ondo::edges_from(controls);
  const ondo::ImageWindow counted = ondo::counted_from(controls, rows, cols);
  // An R function to report progress to after each IMF, or FALSE.
  SEXP report = ondo::control(controls, "progress");
  char no_memory[80];
  std::snprintf(no_memory, sizeof no_memory,
                "ONDO: not enough memory to decompose an image of %d x %d", rows,
                cols);

  auto run = [&]() noexcept {
    return ondo::run_watched(report, [&](ondo::Observer &observer) {
      const ondo::ImageDecomposition d =
          ondo::extract_image_imfs(REAL(z), rows, cols, options, edges, &observer,
                                   counted);
      return ondo::Outcome{{d.head, d.nimf}, false, !d.complete};
    });
  };
  auto lay_out = [&](ImfNode head, int count, SEXP unwind_token) {
    ondo::ImageLayout layout{rows, cols};
    return ondo::lay_out_chain(ondo::build_image_result, &layout, head, count,
                               unwind_token);
  };
  return ondo::run_for_r(run, lay_out, no_memory);
}

extern "C" SEXP ondo_forecast_image(SEXP z, SEXP margins) {
  SEXP dims = Rf_getAttrib(z, R_DimSymbol);
  if (!Rf_isReal(z) || Rf_length(dims) != 2 || TYPEOF(margins) != INTSXP ||
      XLENGTH(margins) != 4)
    Rf_error("ONDO: z must be a double matrix and margins 4 integers");
  const int *m = INTEGER(margins);
  const int rows = INTEGER(dims)[0];
  const int cols = INTEGER(dims)[1];
  const double tall = static_cast<double>(m[0]) + rows + m[1];
  const double wide = static_cast<double>(m[2]) + cols + m[3];
  if (*std::min_element(m, m + 4) < 0 || tall * wide > ondo::kMostSamples)
    Rf_error("ONDO: margins must be whole numbers from 0, the continued image at "
             "most 2^31 - 1 values");
  SEXP out = Rf_protect(Rf_allocMatrix(REALSXP, static_cast<int>(tall),
                                       static_cast<int>(wide)));
  const bool done = ondo::forecast_image(REAL(z), rows, cols,
                                         ondo::ImageMargins{m[0], m[1], m[2], m[3]},
                                         REAL(out));
  Rf_unprotect(1);
  if (!done) Rf_error("ONDO: not enough memory to continue an image past its edges");
  return out;
}
