// The routine R calls through .Call, and the step that turns the driver's
// chain of records into R's result list.
#ifndef ONDO_HOST_ENTRY_H
#define ONDO_HOST_ENTRY_H

#include <Rinternals.h>

#include "ondo.h"

// Decomposes the double vector x; returns list(imfs, residual, nimf).
extern "C" SEXP r_fifc_run(SEXP x);

namespace ondo {

// The most IMFs one call may extract: a guard against a runaway, never
// reached by a decomposition that ends by itself.  From the second IMF on,
// each mask half-length is larger than the one before (the rule's, or the
// previous one grown to ceil(1.1 L), at least L + 1), except that 0 could
// follow 0, which a one-sample mask rules out in practice: it takes the
// whole signal as its IMF.  Starting from 0, then 1, and growing as slowly
// as that allows, IMF 208 is the last whose half-length fits in 32 bits;
// masks that long exceed any signal this routine accepts.
constexpr int kImfLimit = 208;

// Builds R's result list from the driver's chain: the first nimf records'
// values become the rows of "imfs", "residual" is x minus their sum.  Takes
// over the chain and releases it on every path, also when an R allocation
// fails (the chain is released before R's error goes on unwinding), which
// is what unwind_token is for: a protected R_MakeUnwindCont() made before
// the chain existed.  Raises "FIF output list shorter than nimf (k=...)"
// when fewer than nimf records hold values.
SEXP chain_to_result(const double *x, int n, ImfNode head, int nimf,
                     SEXP unwind_token);

}  // namespace ondo

#endif
