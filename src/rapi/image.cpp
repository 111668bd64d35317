// fif2d()'s native half.  R has checked the image and the controls; this
// decomposes the image with progress and Ctrl-C as for one signal, and
// returns list(imfs, residual, nimf, iterations, mask_length): the IMFs as
// a rows x cols x nimf array, the residual as a rows x cols matrix; run as
// host/run.h runs every decomposition for R.
#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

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
  // An R function to report progress to after each IMF, or FALSE.
  SEXP report = ondo::control(controls, "progress");
  char no_memory[80];
  std::snprintf(no_memory, sizeof no_memory,
                "ONDO: not enough memory to decompose an image of %d x %d", rows,
                cols);

  auto run = [&]() noexcept {
    return ondo::run_watched(report, [&](ondo::Observer &observer) {
      const ondo::ImageDecomposition d =
          ondo::extract_image_imfs(REAL(z), rows, cols, options, edges, &observer);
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
