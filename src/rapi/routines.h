// The routines of the R-facing library, registered in ondo_r_init.cpp.
#ifndef ONDO_RAPI_ROUTINES_H
#define ONDO_RAPI_ROUTINES_H

#include <Rinternals.h>

extern "C" {

// fif()'s decomposition of one checked double vector x with the controls in
// the named list `controls` (max_imfs, tolerance, max_iterations,
// mask_factor, engine, progress); returns list(imfs, residual, nimf, iterations,
// mask_length).
SEXP ondo_decompose(SEXP x, SEXP controls);

// hilbert()'s analysis of the columns of a double matrix `components` (at
// least 2 rows): returns list(amplitude, phase, frequency), matrices of its
// shape holding each column's instantaneous amplitude, unwrapped phase
// (radians) and frequency (cycles per sample).
SEXP ondo_hilbert(SEXP components);

}

#endif
