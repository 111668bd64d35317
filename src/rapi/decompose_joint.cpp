// fif(joint = TRUE)'s native half: the channels of a matrix decomposed
// together (joint/driver.h), returned as an array of samples x IMFs x
// channels cut to the record window.
//
// R's errors longjmp past C++ destructors: every object with a destructor
// lives in run_watched(), which returns before anything can raise an
// error; the chain is released by build_holding_chain.
#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "fif/imf_chain.h"
#include "host/interrupt.h"
#include "host/result.h"
#include "rapi/controls.h"
#include "rapi/engines.h"
#include "rapi/record_window.h"
#include "rapi/routines.h"
#include "rapi/watched.h"
#include "util/parallel.h"

namespace ondo {
namespace {

// The mask rule of the control "joint_rule": "shortest" (fif()'s), or
// "median" and "longest" for bench/joint's comparison.
JointRule joint_rule_from(SEXP controls) {
  static const char *const names[] = {"shortest", "median", "longest"};
  static const JointRule rules[] = {JointRule::kShortest, JointRule::kMedian,
                                    JointRule::kLongest};
  return rules[choice_control(controls, "joint_rule", names, 3)];
}

struct JointConversion {
  const double *x;  // n x channels
  int n;
  int channels;
  SEXP channel_names;  // x's column names, or NULL
  RecordWindow window;
  ImfNode *head;
  int nimf;
  int records_filled;  // fewer than nimf: the chain fell short
};

// The IMFs kept of an extended record: up to the last that some channel
// keeps, so that every channel has the same IMFs.  columns[c * nimf + k]
// is IMF k of channel c on the window.
int imfs_kept_by_any(const double *const *columns, const JointConversion &c) {
  const std::size_t n = static_cast<std::size_t>(c.n);
  int kept = 0;
  for (int ch = 0; ch < c.channels; ++ch)
    kept = std::max(kept, imfs_before_fold(columns + ch * c.nimf, c.nimf,
                                           c.x + ch * n + c.window.first,
                                           c.window.length));
  return kept;
}

// Names the IMFs "IMF1" .. and the channels as x's columns, so that R
// need not copy the array to name them.
void name_dimensions(SEXP imfs, SEXP channel_names, int nimf) {
  name_imfs(imfs, nimf, 1, 3);
  SET_VECTOR_ELT(Rf_getAttrib(imfs, R_DimNamesSymbol), 2, channel_names);
}

// Runs while the chain is held.  Returns the list, or R_NilValue with
// records_filled < nimf when the chain falls short.
SEXP build_joint_result(void *data) {
  JointConversion &c = *static_cast<JointConversion *>(data);
  const int length = c.window.length;
  const std::size_t rows = static_cast<std::size_t>(length);
  c.records_filled = records_with_values(*c.head, c.nimf);
  if (c.records_filled < c.nimf) return R_NilValue;
  const double **columns = reinterpret_cast<const double **>(R_alloc(
      static_cast<std::size_t>(c.nimf) * c.channels + 1, sizeof(const double *)));
  ImfNode *record = c.head;
  for (int k = 0; k < c.nimf; ++k, record = record->next)
    for (int ch = 0; ch < c.channels; ++ch)
      columns[ch * c.nimf + k] = record->values + ch * rows;
  const int kept = length < c.n ? imfs_kept_by_any(columns, c) : c.nimf;

  SEXP imfs = Rf_protect(Rf_alloc3DArray(REALSXP, length, kept, c.channels));
  double *out = REAL(imfs);
  // Each record's values are released once copied, so that the chain and
  // the array are not held whole at once.
  record = c.head;
  for (int k = 0; k < kept; ++k, record = record->next) {
    for (int ch = 0; ch < c.channels; ++ch) {
      double *slice = out + (static_cast<std::size_t>(ch) * kept + k) * rows;
      copy_spread(columns[ch * c.nimf + k], rows, slice);
      columns[ch * c.nimf + k] = slice;
    }
    std::free(record->values);
    record->values = nullptr;
  }
  name_dimensions(imfs, c.channel_names, kept);
  SEXP residual = Rf_protect(Rf_allocMatrix(REALSXP, length, c.channels));
  for (int ch = 0; ch < c.channels; ++ch)
    subtract_columns(c.x + static_cast<std::size_t>(ch) * c.n + c.window.first,
                     columns + ch * c.nimf, kept, length,
                     REAL(residual) + ch * rows);
  SEXP residual_names = Rf_protect(Rf_allocVector(VECSXP, 2));
  SET_VECTOR_ELT(residual_names, 1, c.channel_names);
  Rf_setAttrib(residual, R_DimNamesSymbol, residual_names);
  SEXP list = with_details(imf_list(imfs, residual, kept), c.head, kept);
  Rf_unprotect(3);
  return list;
}

}  // namespace
}  // namespace ondo

extern "C" SEXP ondo_decompose_joint(SEXP x, SEXP controls, SEXP window) {
  if (!Rf_isReal(x) || !Rf_isMatrix(x) || Rf_nrows(x) < 2 || Rf_ncols(x) < 1)
    Rf_error("ONDO: x must be a double matrix of 2 samples or more per channel");
  const int n = Rf_nrows(x);
  const int channels = Rf_ncols(x);
  ondo::Options options = ondo::options_from(controls);
  const ondo::Engine engine = ondo::engine_from(controls);
  const ondo::JointRule rule = ondo::joint_rule_from(controls);
  SEXP report = ondo::control(controls, "progress");
  const ondo::RecordWindow record = ondo::record_window_from(window, n, "window");
  ondo::keep_window(options, record, n);
  const double *samples = REAL(x);

  SEXP unwind_token = Rf_protect(R_MakeUnwindCont());
  const std::size_t bytes =
      static_cast<std::size_t>(n) * static_cast<std::size_t>(channels) * sizeof(double);
  double *work = static_cast<double *>(std::malloc(bytes));
  if (!work) Rf_error("ONDO: cannot allocate a copy of %d x %d samples", n, channels);
  std::memcpy(work, samples, bytes);

  ondo::Outcome out = ondo::run_watched(report, [&](ondo::Observer &observer) {
    return ondo::decompose_joint_with_engine(work, n, channels, options, engine,
                                             observer, rule);
  });
  std::free(work);
  ondo::Decomposition &d = out.decomposition;
  if (out.interrupted) {
    ondo::release_chain(d.head);
    Rf_unprotect(1);
    ondo::raise_interrupt();
  }
  const int nimf = d.count < 0 || !d.head.values ? 0 : d.count;
  SEXP dimnames = Rf_getAttrib(x, R_DimNamesSymbol);
  SEXP channel_names = Rf_isNull(dimnames) ? R_NilValue : VECTOR_ELT(dimnames, 1);
  ondo::JointConversion conversion{samples, n, channels, channel_names, record,
                                   &d.head, nimf, 0};
  SEXP result = ondo::build_holding_chain(ondo::build_joint_result, &conversion,
                                          d.head, unwind_token);
  if (conversion.records_filled < nimf)
    ondo::raise_short_chain(conversion.records_filled);
  Rf_unprotect(1);
  return result;
}
