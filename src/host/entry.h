// The routine R calls through .Call, and the step that turns the driver's
// chain of records into R's result list.
#ifndef ONDO_HOST_ENTRY_H
#define ONDO_HOST_ENTRY_H

#include <Rinternals.h>

#include "ondo.h"

// Decomposes the double vector x; returns list(imfs, residual, nimf).
extern "C" SEXP r_fifc_run(SEXP x);

namespace ondo {

// The most IMFs one call may extract.  It only guards against a runaway:
// every IMF after the first needs a mask half-length larger than the one
// before (at least one more, and at least 1.1 times as much from 10 on), so
// starting from 0 and 1 the 209th would need a half-length above 2^31 - 1,
// which no signal this routine accepts can support.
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
