// fif(joint = TRUE)'s native half: the channels of a matrix decomposed
// together (extract_imfs() in fif/driver.h), returned as an array of
// samples x IMFs x channels cut to the record window; run as host/run.h
// runs every decomposition for R.
#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>

#include "host/residual.h"
#include "host/result.h"
#include "host/run.h"
#include "rapi/controls.h"
#include "rapi/engines.h"
#include "rapi/record_window.h"
#include "rapi/routines.h"
#include "rapi/watched.h"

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

struct ChannelsLayout {
  const double *x;  // n x channels
  int n;
  int channels;
  SEXP channel_names;  // x's column names, or NULL
  RecordWindow window;
};

// The IMFs kept of an extended record: up to the last that some channel
// keeps, so that every channel has the same IMFs.  columns[c * nimf + k]
// is IMF k of channel c on the window.
int imfs_kept_by_any(const double *const *columns, int nimf,
                     const ChannelsLayout &c) {
  const std::size_t n = static_cast<std::size_t>(c.n);
  int kept = 0;
  for (int ch = 0; ch < c.channels; ++ch)
    kept = std::max(kept, imfs_before_fold(columns + ch * nimf, nimf,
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

SEXP build_channels_result(void *layout, ImfNode &head, int nimf, int *filled) {
  const ChannelsLayout &c = *static_cast<const ChannelsLayout *>(layout);
  const int length = c.window.length;
  const std::size_t rows = static_cast<std::size_t>(length);
  *filled = records_with_values(head, nimf);
  if (*filled < nimf) return R_NilValue;
  const double **columns = reinterpret_cast<const double **>(R_alloc(
      static_cast<std::size_t>(nimf) * c.channels + 1, sizeof(const double *)));
  ImfNode *record = &head;
  for (int k = 0; k < nimf; ++k, record = record->next)
    for (int ch = 0; ch < c.channels; ++ch)
      columns[ch * nimf + k] = record->values + ch * rows;
  const int kept = length < c.n ? imfs_kept_by_any(columns, nimf, c) : nimf;

  SEXP imfs = Rf_protect(Rf_alloc3DArray(REALSXP, length, kept, c.channels));
  move_records_into(REAL(imfs), head, kept, rows, c.channels, nimf, columns);
  name_dimensions(imfs, c.channel_names, kept);
  SEXP residual = Rf_protect(Rf_allocMatrix(REALSXP, length, c.channels));
  for (int ch = 0; ch < c.channels; ++ch)
    subtract_imfs<double>(c.x + static_cast<std::size_t>(ch) * c.n + c.window.first,
                          columns + ch * nimf, kept, 1, rows,
                          REAL(residual) + ch * rows);
  SEXP residual_names = Rf_protect(Rf_allocVector(VECSXP, 2));
  SET_VECTOR_ELT(residual_names, 1, c.channel_names);
  Rf_setAttrib(residual, R_DimNamesSymbol, residual_names);
  SEXP list = imf_list_with_details(imfs, residual, &head, kept);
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
  const ondo::WindowedControls chosen =
      ondo::windowed_controls_from(controls, window, n);
  const ondo::JointRule rule = ondo::joint_rule_from(controls);
  const double *samples = REAL(x);
  SEXP dimnames = Rf_getAttrib(x, R_DimNamesSymbol);
  SEXP channel_names = Rf_isNull(dimnames) ? R_NilValue : VECTOR_ELT(dimnames, 1);
  char no_memory[80];
  std::snprintf(no_memory, sizeof no_memory,
                "ONDO: not enough memory to decompose %d x %d samples", n, channels);

  auto run = [&]() noexcept {
    return ondo::failing_on_refusal([&]() noexcept {
      return ondo::run_watched(chosen.report, [&](ondo::Observer &observer) {
        const std::size_t count = static_cast<std::size_t>(n) * channels;
        return ondo::on_private_copy(samples, count, [&](double *work) {
          return ondo::extract_imfs_with_engine(
              ondo::SignalSet{work, n, channels}, chosen.options, chosen.engine,
              observer, rule);
        });
      });
    });
  };
  auto lay_out = [&](ImfNode head, int count, SEXP unwind_token) {
    ondo::ChannelsLayout layout{samples, n, channels, channel_names,
                                chosen.record};
    return ondo::lay_out_chain(ondo::build_channels_result, &layout, head,
                               count, unwind_token);
  };
  return ondo::run_for_r(run, lay_out, no_memory);
}
