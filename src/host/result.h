// The step that turns the driver's chain of records into R's result list.
#ifndef ONDO_HOST_RESULT_H
#define ONDO_HOST_RESULT_H

#include <Rinternals.h>

#include "ondo.h"

namespace ondo {

// Builds R's result list from the driver's chain: the first nimf records'
// values become the rows of "imfs", "residual" is x minus their sum.  Takes
// over the chain and releases it on every path, also when an R allocation
// fails (the chain is released before R's error goes on unwinding), which
// is what unwind_token is for: a protected R_MakeUnwindCont() made before
// the chain existed.  Raises "FIF output list shorter than nimf (k=...)"
// when fewer than nimf records hold values.
SEXP chain_to_result(const double *x, int n, ImfNode head, int nimf,
                     SEXP unwind_token);

// The pieces of chain_to_result that conversions to other layouts share.

// Runs build(data) under R_UnwindProtect and releases the chain after it,
// whether build returned or R unwound it (R's error then goes on).
SEXP build_holding_chain(SEXP (*build)(void *), void *data, ImfNode &head,
                         SEXP unwind_token);

// Raises "FIF output list shorter than nimf (k=<filled>)".
[[noreturn]] void raise_short_chain(int filled);

// Names the IMFs "IMF1" .. "IMFk" along dimension `along` (from 0) of the
// array imfs, of `dimensions` dimensions, the others unnamed, so that R
// need not copy the array to name them.
void name_imfs(SEXP imfs, int nimf, int along, int dimensions);

// list(imfs = imfs, residual = residual, nimf = nimf).
SEXP imf_list(SEXP imfs, SEXP residual, int nimf);

// The elements of the named list `list` followed by `values` (protected by
// the caller), named `names`.
SEXP with_elements(SEXP list, int count, const char *const names[],
                   const SEXP values[]);

// `list` followed by "iterations" (filter iterations per IMF) and
// "mask_length" (the mask half-length of each IMF) of the first nimf
// records of the chain starting at head.
SEXP with_details(SEXP list, const ImfNode *head, int nimf);

}  // namespace ondo

#endif
