// r_fifc_run: checks the argument, decomposes a private copy of it and
// returns list(imfs, residual, nimf).
//
// R's errors longjmp past C++ destructors, so nothing here holds an owner
// with a destructor: C-heap blocks are plain pointers released by hand
// before any call that may raise an error.
#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>
#include <R_ext/Visibility.h>

#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "fif/imf_chain.h"
#include "host/entry.h"
#include "ondo.h"

namespace ondo {
namespace {

void attach_result_names(SEXP list) {
  SEXP names = Rf_protect(Rf_allocVector(STRSXP, 3));
  SET_STRING_ELT(names, 0, Rf_mkChar("imfs"));
  SET_STRING_ELT(names, 1, Rf_mkChar("residual"));
  SET_STRING_ELT(names, 2, Rf_mkChar("nimf"));
  Rf_setAttrib(list, R_NamesSymbol, names);
  Rf_unprotect(1);
}

// list(imfs = 0 x n matrix, residual = x, nimf = 0L).
SEXP result_without_imfs(const double *x, int n) {
  SEXP imfs = Rf_protect(Rf_allocMatrix(REALSXP, 0, n));
  SEXP residual = Rf_protect(Rf_allocVector(REALSXP, n));
  std::memcpy(REAL(residual), x, static_cast<std::size_t>(n) * sizeof(double));
  SEXP count = Rf_protect(Rf_ScalarInteger(0));
  SEXP list = Rf_protect(Rf_allocVector(VECSXP, 3));
  SET_VECTOR_ELT(list, 0, imfs);
  SET_VECTOR_ELT(list, 1, residual);
  SET_VECTOR_ELT(list, 2, count);
  attach_result_names(list);
  Rf_unprotect(4);
  return list;
}

// Copies the values of the first nimf records into the rows of the
// column-major nimf x n matrix m.  Returns nimf, or the number of rows
// filled when the chain ends (or a record has no values) too early.
int fill_imf_rows(double *m, const ImfNode &head, int nimf, int n) {
  const std::size_t rows = static_cast<std::size_t>(nimf);
  const ImfNode *record = &head;
  for (int k = 0;; ++k) {
    for (int i = 0; i < n; ++i) m[k + i * rows] = record->values[i];
    if (k + 1 == nimf) return nimf;
    record = record->next;
    if (!record || !record->values) return k + 1;
  }
}

// residual[i] = x[i] - (0.0 + m[0, i] + m[1, i] + ... + m[nimf - 1, i]).
void subtract_imfs(const double *x, const double *m, int nimf, int n,
                   double *residual) {
  const std::size_t rows = static_cast<std::size_t>(nimf);
  for (int i = 0; i < n; ++i) {
    double sum = 0.0;
    for (int k = 0; k < nimf; ++k) sum += m[k + i * rows];
    residual[i] = x[i] - sum;
  }
}

struct Conversion {
  const double *x;
  int n;
  ImfNode *head;
  int nimf;
  int rows_filled;  // fewer than nimf: the chain fell short
};

// Runs under R_UnwindProtect while the chain is held.  Returns the list,
// or R_NilValue with rows_filled < nimf when the chain falls short.
SEXP build_full_result(void *data) {
  Conversion &c = *static_cast<Conversion *>(data);
  SEXP imfs = Rf_protect(Rf_allocMatrix(REALSXP, c.nimf, c.n));
  c.rows_filled = fill_imf_rows(REAL(imfs), *c.head, c.nimf, c.n);
  if (c.rows_filled < c.nimf) {
    Rf_unprotect(1);
    return R_NilValue;
  }
  SEXP residual = Rf_protect(Rf_allocVector(REALSXP, c.n));
  subtract_imfs(c.x, REAL(imfs), c.nimf, c.n, REAL(residual));
  SEXP list = Rf_protect(Rf_allocVector(VECSXP, 3));
  SET_VECTOR_ELT(list, 0, imfs);
  SET_VECTOR_ELT(list, 1, residual);
  SET_VECTOR_ELT(list, 2, Rf_ScalarInteger(c.nimf));
  attach_result_names(list);
  Rf_unprotect(3);
  return list;
}

// Called after build_full_result, whether it returned or R unwound it.
void release_held_chain(void *data, Rboolean /*jump*/) {
  release_chain(*static_cast<ImfNode *>(data));
}

}  // namespace

SEXP chain_to_result(const double *x, int n, ImfNode head, int nimf,
                     SEXP unwind_token) {
  if (nimf < 1 || !head.values) {
    release_chain(head);
    return result_without_imfs(x, n);
  }
  Conversion conversion{x, n, &head, nimf, 0};
  SEXP list = R_UnwindProtect(build_full_result, &conversion,
                              release_held_chain, &head, unwind_token);
  if (conversion.rows_filled < nimf)
    Rf_error("FIF output list shorter than nimf (k=%d)",
             conversion.rows_filled);
  return list;
}

}  // namespace ondo

extern "C" attribute_visible SEXP r_fifc_run(SEXP x) {
  if (!Rf_isReal(x)) Rf_error("x must be a numeric vector");
  const R_xlen_t length = XLENGTH(x);
  if (length < 2) Rf_error("x too short");
  if (length > INT_MAX) Rf_error("x too long for this implementation");
  const int n = static_cast<int>(length);
  const double *samples = REAL(x);

  // Made before the chain exists, so that no R allocation can strand it.
  SEXP unwind_token = Rf_protect(R_MakeUnwindCont());
  const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(double);
  double *f_work = static_cast<double *>(std::malloc(bytes));
  if (!f_work) Rf_error("ONDO: allocation failed (f_work)");
  std::memcpy(f_work, samples, bytes);

  int nimf = ondo::kImfLimit;
  const ImfNode head = FIF_v2_1(f_work, n, &nimf);
  std::free(f_work);

  SEXP result = ondo::chain_to_result(samples, n, head, nimf, unwind_token);
  Rf_unprotect(1);
  return result;
}
