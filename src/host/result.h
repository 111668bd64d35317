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
// when fewer than nimf records hold values.  With `details`, the list also
// holds "iterations" (filter iterations per IMF) and "mask_length" (the
// mask half-length of each IMF).
SEXP chain_to_result(const double *x, int n, ImfNode head, int nimf,
                     SEXP unwind_token, bool details = false);

}  // namespace ondo

#endif
