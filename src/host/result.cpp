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
#include <cstdio>
#include <cstring>

#include "fif/imf_chain.h"

namespace ondo {
namespace {

// list(imfs = 0 x n matrix, residual = x, nimf = 0L).
SEXP result_without_imfs(const double *x, int n) {
  SEXP imfs = Rf_protect(Rf_allocMatrix(REALSXP, 0, n));
  SEXP residual = Rf_protect(Rf_allocVector(REALSXP, n));
  std::memcpy(REAL(residual), x, static_cast<std::size_t>(n) * sizeof(double));
  SEXP list = imf_list(imfs, residual, 0);
  Rf_unprotect(2);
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

// Runs while the chain is held.  Returns the list, or R_NilValue with
// rows_filled < nimf when the chain falls short.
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
  SEXP list = imf_list(imfs, residual, c.nimf);
  Rf_unprotect(2);
  return list;
}

// Called after the build, whether it returned or R unwound it.
void release_held_chain(void *data, Rboolean /*jump*/) {
  release_chain(*static_cast<ImfNode *>(data));
}

}  // namespace

void name_imfs(SEXP imfs, int nimf, int along, int dimensions) {
  SEXP names = Rf_protect(Rf_allocVector(STRSXP, nimf));
  char name[32];
  for (int k = 0; k < nimf; ++k) {
    std::snprintf(name, sizeof name, "IMF%d", k + 1);
    SET_STRING_ELT(names, k, Rf_mkChar(name));
  }
  SEXP dimnames = Rf_protect(Rf_allocVector(VECSXP, dimensions));
  SET_VECTOR_ELT(dimnames, along, names);
  Rf_setAttrib(imfs, R_DimNamesSymbol, dimnames);
  Rf_unprotect(2);
}

SEXP imf_list(SEXP imfs, SEXP residual, int nimf) {
  SEXP list = Rf_protect(Rf_allocVector(VECSXP, 0));
  const char *names[] = {"imfs", "residual", "nimf"};
  SEXP count = Rf_protect(Rf_ScalarInteger(nimf));
  const SEXP values[] = {imfs, residual, count};
  list = with_elements(list, 3, names, values);
  Rf_unprotect(2);
  return list;
}

SEXP with_elements(SEXP list, int count, const char *const names[],
                   const SEXP values[]) {
  Rf_protect(list);
  const int had = static_cast<int>(XLENGTH(list));
  SEXP had_names = Rf_getAttrib(list, R_NamesSymbol);
  SEXP out = Rf_protect(Rf_allocVector(VECSXP, had + count));
  SEXP out_names = Rf_protect(Rf_allocVector(STRSXP, had + count));
  for (int i = 0; i < had; ++i) {
    SET_VECTOR_ELT(out, i, VECTOR_ELT(list, i));
    SET_STRING_ELT(out_names, i, STRING_ELT(had_names, i));
  }
  for (int i = 0; i < count; ++i) {
    SET_VECTOR_ELT(out, had + i, values[i]);
    SET_STRING_ELT(out_names, had + i, Rf_mkChar(names[i]));
  }
  Rf_setAttrib(out, R_NamesSymbol, out_names);
  Rf_unprotect(3);
  return out;
}

SEXP with_details(SEXP list, const ImfNode *head, int nimf) {
  Rf_protect(list);
  SEXP iterations = Rf_protect(Rf_allocVector(INTSXP, nimf));
  SEXP mask_length = Rf_protect(Rf_allocVector(REALSXP, nimf));
  const ImfNode *record = head;
  for (int k = 0; k < nimf; ++k, record = record->next) {
    INTEGER(iterations)[k] = record->iterations;
    REAL(mask_length)[k] = record->mask_length;
  }
  const char *names[] = {"iterations", "mask_length"};
  const SEXP values[] = {iterations, mask_length};
  SEXP out = with_elements(list, 2, names, values);
  Rf_unprotect(3);
  return out;
}

SEXP build_holding_chain(SEXP (*build)(void *), void *data, ImfNode &head,
                         SEXP unwind_token) {
  return R_UnwindProtect(build, data, release_held_chain, &head, unwind_token);
}

void raise_short_chain(int filled) {
  Rf_error("FIF output list shorter than nimf (k=%d)", filled);
}

SEXP chain_to_result(const double *x, int n, ImfNode head, int nimf,
                     SEXP unwind_token) {
  if (nimf < 1 || !head.values) {
    release_chain(head);
    return result_without_imfs(x, n);
  }
  Conversion conversion{x, n, &head, nimf, 0};
  SEXP list = build_holding_chain(build_full_result, &conversion, head,
                                  unwind_token);
  if (conversion.rows_filled < nimf) raise_short_chain(conversion.rows_filled);
  return list;
}

}  // namespace ondo
