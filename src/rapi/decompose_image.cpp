// fif2d()'s native half.  R has checked the image and the controls; this
// decomposes the image with progress and Ctrl-C as for one signal, and
// returns list(imfs, residual, nimf, iterations, mask_length): the IMFs as
// a rows x cols x nimf array, the residual as a rows x cols matrix.
//
// Every object with a destructor lives in decompose_watched(), which
// returns before anything can raise an R error.
#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "fif/imf_chain.h"
#include "host/interrupt.h"
#include "host/result.h"
#include "image/image.h"
#include "rapi/controls.h"
#include "rapi/progress.h"
#include "rapi/routines.h"
#include "util/parallel.h"

namespace ondo {
namespace {

struct ImageOutcome {
  ImageDecomposition decomposition;
  bool interrupted;
};

template <class Watcher>
ImageOutcome decompose_watched(const double *z, int rows, int cols,
                               const Options &options, ImageEdges edges,
                               Watcher &observer) noexcept {
  ImageOutcome out{};
  out.decomposition = decompose_image(z, rows, cols, options, edges, &observer);
  out.interrupted = observer.interrupted();
  return out;
}

ImageEdges edges_from(SEXP controls) {
  static const char *const names[] = {"mirror", "periodic"};
  return choice_control(controls, "edges", names, 2) == 0 ? ImageEdges::kMirror
                                                          : ImageEdges::kPeriodic;
}

struct ImageConversion {
  ImfNode *head;
  int nimf;
  int rows;
  int cols;
};

// Moves the records' values into the IMF array and the residual matrix,
// releasing each as it is copied.  Runs while the chain is held.
SEXP build_image_result(void *data) {
  ImageConversion &c = *static_cast<ImageConversion *>(data);
  const std::size_t pixels = static_cast<std::size_t>(c.rows) * c.cols;
  SEXP imfs = Rf_protect(Rf_alloc3DArray(REALSXP, c.rows, c.cols, c.nimf));
  SEXP residual = Rf_protect(Rf_allocMatrix(REALSXP, c.rows, c.cols));
  ImfNode *record = c.head;
  for (int k = 0; k <= c.nimf; ++k, record = record->next) {
    double *to = k < c.nimf ? REAL(imfs) + k * pixels : REAL(residual);
    copy_spread(record->values, pixels, to);
    std::free(record->values);
    record->values = nullptr;
  }
  name_imfs(imfs, c.nimf, 2, 3);
  SEXP list = with_details(imf_list(imfs, residual, c.nimf), c.head, c.nimf);
  Rf_unprotect(2);
  return list;
}

}  // namespace
}  // namespace ondo

extern "C" SEXP ondo_decompose_image(SEXP z, SEXP controls) {
  SEXP dims = Rf_getAttrib(z, R_DimSymbol);
  if (!Rf_isReal(z) || Rf_length(dims) != 2 || INTEGER(dims)[0] < 2 ||
      INTEGER(dims)[1] < 2 || XLENGTH(z) > 2147483647)
    Rf_error("ONDO: z must be a double matrix of at least 2 x 2 and at most "
             "2^31 - 1 values");
  const int rows = INTEGER(dims)[0];
  const int cols = INTEGER(dims)[1];
  const ondo::Options options = ondo::options_from(controls);
  const ondo::ImageEdges edges = ondo::edges_from(controls);
  // An R function to report progress to after each IMF, or FALSE.
  SEXP report = ondo::control(controls, "progress");
  const bool progress = Rf_isFunction(report);

  SEXP unwind_token = Rf_protect(R_MakeUnwindCont());
  ondo::ImageOutcome out;
  if (progress) {
    ondo::ProgressObserver observer(report);
    out = ondo::decompose_watched(REAL(z), rows, cols, options, edges, observer);
  } else {
    ondo::InterruptOnly observer;
    out = ondo::decompose_watched(REAL(z), rows, cols, options, edges, observer);
  }
  ondo::ImageDecomposition &d = out.decomposition;
  if (out.interrupted || !d.complete) {
    ondo::release_chain(d.head);
    Rf_unprotect(1);
    if (out.interrupted) ondo::raise_interrupt();
    Rf_error("ONDO: not enough memory to decompose an image of %d x %d", rows, cols);
  }
  ondo::ImageConversion conversion{&d.head, d.nimf, rows, cols};
  SEXP result = ondo::build_holding_chain(ondo::build_image_result, &conversion,
                                          d.head, unwind_token);
  Rf_unprotect(1);
  return result;
}
