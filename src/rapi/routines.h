// The routines of the R-facing library, registered in ondo_r_init.cpp.
#ifndef ONDO_RAPI_ROUTINES_H
#define ONDO_RAPI_ROUTINES_H

#include <Rinternals.h>

extern "C" {

// fif()'s decomposition of one checked double vector x with the controls in
// the named list `controls` (max_imfs, tolerance, max_iterations,
// mask_factor, progress); returns list(imfs, residual, nimf, iterations,
// mask_length).
SEXP ondo_decompose(SEXP x, SEXP controls);

}

#endif
