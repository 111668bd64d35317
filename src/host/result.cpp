// Turning the driver's chain of records into R's result list.
//
// R's errors longjmp past C++ destructors, so nothing here holds an owner
// with a destructor: the chain is released by hand or by lay_out_chain.
#define R_NO_REMAP
#include "host/result.h"

#include <R.h>
#include <Rinternals.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fif/imf_chain.h"
#include "host/residual.h"
#include "host/run.h"
#include "util/pages.h"
#include "util/parallel.h"

namespace ondo {
namespace {

// imf_list uses the first three names and imf_list_with_details all five, so the order here must
// match their values arrays.
const char *const kImfNames[] = {"imfs", "residual", "nimf", "iterations",
                                 "mask_length"};

// list(imfs, residual, nimf).
SEXP imf_list(SEXP imfs, SEXP residual, int nimf) {
  // named_list allocates, so the fresh count needs protection of its own; the caller keeps imfs
  // and residual protected.
  SEXP count = Rf_protect(Rf_ScalarInteger(nimf));
  const SEXP values[] = {imfs, residual, count};
  SEXP list = named_list(3, kImfNames, values);
  Rf_unprotect(1);
  return list;
}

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
  // The index is computed in std::size_t because nimf * n could pass the range of int. With nimf =
  // 3, sample 2 of record 1 goes to m[1 + 2 * 3] = m[7].
  const std::size_t rows = static_cast<std::size_t>(nimf);
  const ImfNode *record = &head;
  for (int k = 0;; ++k) {
    for (int i = 0; i < n; ++i) m[k + i * rows] = record->values[i];
    // Tested before the link is followed, so a longer chain is fine. nimf must be at least 1 and
    // the head must have values, as neither is checked.
    if (k + 1 == nimf) return nimf;
    record = record->next;
    if (!record || !record->values) return k + 1;
  }
}

// r_fifc_run's layout: the IMFs as the rows of a matrix.
struct ImfRows {
  const double *x;
  int n;
};

// Except when nimf is 0, the chain is left for the caller to release. A chain that ends early
// gives R_NilValue with *filled below nimf; otherwise the residual is taken from the matrix just
// filled, not from the records.
SEXP build_imf_rows(void *layout, ImfNode &head, int nimf, int *filled) {
  const ImfRows &rows = *static_cast<const ImfRows *>(layout);
  if (nimf == 0) {
    release_chain(head);
    return result_without_imfs(rows.x, rows.n);
  }
  SEXP imfs = Rf_protect(Rf_allocMatrix(REALSXP, nimf, rows.n));
  *filled = fill_imf_rows(REAL(imfs), head, nimf, rows.n);
  if (*filled < nimf) {
    Rf_unprotect(1);
    return R_NilValue;
  }
  // R reclaims R_alloc memory when the .Call ends, by an error too, so this array needs no free.
  const double **imf = reinterpret_cast<const double **>(
      R_alloc(static_cast<std::size_t>(nimf), sizeof(const double *)));
  // Row k starts at element k and its samples lie nimf apart, hence nimf as the step below.
  for (int k = 0; k < nimf; ++k) imf[k] = REAL(imfs) + k;
  SEXP residual = Rf_protect(Rf_allocVector(REALSXP, rows.n));
  subtract_imfs<double>(rows.x, imf, nimf, static_cast<std::size_t>(nimf),
                        static_cast<std::size_t>(rows.n), REAL(residual));
  SEXP list = imf_list(imfs, residual, nimf);
  Rf_unprotect(2);
  return list;
}

}  // namespace

SEXP chain_to_result(const double *x, int n, ImfNode head, int nimf,
                     SEXP unwind_token) {
  ImfRows rows{x, n};
  return lay_out_chain(build_imf_rows, &rows, head, nimf, unwind_token);
}

void set_names(SEXP x, int count, const char *const names[]) {
  SEXP strings = Rf_protect(Rf_allocVector(STRSXP, count));
  // Each new string is stored in the protected vector before the next allocation could collect it.
  for (int i = 0; i < count; ++i) SET_STRING_ELT(strings, i, Rf_mkChar(names[i]));
  Rf_setAttrib(x, R_NamesSymbol, strings);
  Rf_unprotect(1);
}

SEXP named_list(int count, const char *const names[], const SEXP values[]) {
  SEXP list = Rf_protect(Rf_allocVector(VECSXP, count));
  for (int i = 0; i < count; ++i) SET_VECTOR_ELT(list, i, values[i]);
  set_names(list, count, names);
  Rf_unprotect(1);
  return list;
}

void name_imfs(SEXP imfs, int nimf, int along, int dimensions) {
  SEXP names = Rf_protect(Rf_allocVector(STRSXP, nimf));
  char name[32];
  for (int k = 0; k < nimf; ++k) {
    std::snprintf(name, sizeof name, "IMF%d", k + 1);
    SET_STRING_ELT(names, k, Rf_mkChar(name));
  }
  // A new list holds R_NilValue in every element, which leaves the other dimensions unnamed.
  SEXP dimnames = Rf_protect(Rf_allocVector(VECSXP, dimensions));
  SET_VECTOR_ELT(dimnames, along, names);
  Rf_setAttrib(imfs, R_DimNamesSymbol, dimnames);
  Rf_unprotect(2);
}

ImfNode *move_records_into(double *out, ImfNode &head, int count,
                           std::size_t rows, int channels, int stride,
                           const double **columns) {
  advise_huge_pages(out, static_cast<std::size_t>(count) * channels * rows * sizeof(double));
  ImfNode *record = &head;
  for (int k = 0; k < count; ++k, record = record->next) {
    for (int c = 0; c < channels; ++c) {
      // With count = 4, IMF 2 of channel 1 starts at (1 * 4 + 2) * rows = 6 * rows.
      double *slice = out + (static_cast<std::size_t>(c) * count + k) * rows;
      map_for_writing(slice, rows);
      copy_spread(record->values + c * rows, rows, slice);
      if (columns) columns[c * stride + k] = slice;
    }
    // Only the values go: the record stays for its link, iterations and mask_length, and the null
    // pointer keeps a later release_chain from freeing the values twice.
    std::free(record->values);
    record->values = nullptr;
  }
  return record;
}

SEXP imf_list_with_details(SEXP imfs, SEXP residual, const ImfNode *head,
                           int nimf) {
  SEXP count = Rf_protect(Rf_ScalarInteger(nimf));
  SEXP iterations = Rf_protect(Rf_allocVector(INTSXP, nimf));
  SEXP mask_length = Rf_protect(Rf_allocVector(REALSXP, nimf));
  const ImfNode *record = head;
  // Reads no values, so records emptied by move_records_into will do; the chain must hold at least
  // nimf of them.
  for (int k = 0; k < nimf; ++k, record = record->next) {
    INTEGER(iterations)[k] = record->iterations;
    REAL(mask_length)[k] = record->mask_length;
  }
  const SEXP values[] = {imfs, residual, count, iterations, mask_length};
  SEXP list = named_list(5, kImfNames, values);
  Rf_unprotect(3);
  return list;
}

}  // namespace ondo
