// Turning the driver's chain of records into R's result list.
//
// R's errors longjmp past C++ destructors, so nothing here holds an owner
// with a destructor: the chain is released by hand or by the cleanup of
// R_UnwindProtect.
#define R_NO_REMAP
#include "host/result.h"

#include <R.h>
#include <Rinternals.h>

#include <cstddef>
#include <cstring>

#include "fif/imf_chain.h"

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

// The three elements of `list` followed by "iterations" and "mask_length"
// of the first nimf records of the chain (none when nimf is 0).
SEXP with_details(SEXP list, const ImfNode *head, int nimf) {
  Rf_protect(list);
  SEXP iterations = Rf_protect(Rf_allocVector(INTSXP, nimf));
  SEXP mask_length = Rf_protect(Rf_allocVector(REALSXP, nimf));
  const ImfNode *record = head;
  for (int k = 0; k < nimf; ++k, record = record->next) {
    INTEGER(iterations)[k] = record->iterations;
    REAL(mask_length)[k] = record->mask_length;
  }
  const char *names[] = {"imfs", "residual", "nimf", "iterations",
                         "mask_length"};
  SEXP out = Rf_protect(Rf_allocVector(VECSXP, 5));
  SEXP out_names = Rf_protect(Rf_allocVector(STRSXP, 5));
  for (int i = 0; i < 5; ++i) SET_STRING_ELT(out_names, i, Rf_mkChar(names[i]));
  for (int i = 0; i < 3; ++i) SET_VECTOR_ELT(out, i, VECTOR_ELT(list, i));
  SET_VECTOR_ELT(out, 3, iterations);
  SET_VECTOR_ELT(out, 4, mask_length);
  Rf_setAttrib(out, R_NamesSymbol, out_names);
  Rf_unprotect(5);
  return out;
}

struct Conversion {
  const double *x;
  int n;
  ImfNode *head;
  int nimf;
  bool details;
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
  if (c.details) list = with_details(list, c.head, c.nimf);
  Rf_unprotect(3);
  return list;
}

// Called after build_full_result, whether it returned or R unwound it.
void release_held_chain(void *data, Rboolean /*jump*/) {
  release_chain(*static_cast<ImfNode *>(data));
}

}  // namespace

SEXP chain_to_result(const double *x, int n, ImfNode head, int nimf,
                     SEXP unwind_token, bool details) {
  if (nimf < 1 || !head.values) {
    release_chain(head);
    SEXP list = result_without_imfs(x, n);
    return details ? with_details(list, nullptr, 0) : list;
  }
  Conversion conversion{x, n, &head, nimf, details, 0};
  SEXP list = R_UnwindProtect(build_full_result, &conversion,
                              release_held_chain, &head, unwind_token);
  if (conversion.rows_filled < nimf)
    Rf_error("FIF output list shorter than nimf (k=%d)",
             conversion.rows_filled);
  return list;
}

}  // namespace ondo

