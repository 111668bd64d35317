// R's result lists: the one r_fifc_run returns, built from the driver's
// chain, and the named lists every routine for R builds.
#ifndef ONDO_HOST_RESULT_H
#define ONDO_HOST_RESULT_H

#include <Rinternals.h>

#include <cstddef>

#include "ondo.h"

namespace ondo {

// Builds r_fifc_run's list from the driver's chain: the first nimf records'
// values become the rows of "imfs", "residual" is x minus their sum,
// (0.0 + imf 1 + ... + imf nimf) subtracted from each sample.  Takes over
// the chain as lay_out_chain (host/run.h) does, with the same unwind_token
// and the same error for a chain shorter than nimf; without IMFs, the chain
// is released before the result is built.
SEXP chain_to_result(const double *x, int n, ImfNode head, int nimf,
                     SEXP unwind_token);

// Names the elements of the vector x `names` (count of them).
void set_names(SEXP x, int count, const char *const names[]);

// The list of `values` (count of them, protected by the caller) named
// `names`.
SEXP named_list(int count, const char *const names[], const SEXP values[]);

// Names the IMFs "IMF1" .. "IMFk" along dimension `along` (from 0) of the
// array imfs, of `dimensions` dimensions, the others unnamed, so that R
// need not copy the array to name them.
void name_imfs(SEXP imfs, int nimf, int along, int dimensions);

// Moves the values of the first `count` records, each `channels` blocks of
// `rows` values, into out: IMF k of channel c goes to out + (c * count +
// k) * rows (a rows x count x channels array), and, when columns is not
// null, columns[c * stride + k] then points at it.  Each record is
// released as soon as it is copied, so that the chain and the array are
// not held whole at once.  Returns the record after the last moved.
ImfNode *move_records_into(double *out, ImfNode &head, int count,
                           std::size_t rows, int channels, int stride,
                           const double **columns);

// list(imfs, residual, nimf, iterations, mask_length): the IMFs and the
// residual (protected by the caller) with the filter iterations and the
// mask half-length of each of the first nimf records of the chain at head.
SEXP imf_list_with_details(SEXP imfs, SEXP residual, const ImfNode *head,
                           int nimf);

}  // namespace ondo

#endif
