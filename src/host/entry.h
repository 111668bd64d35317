// The routine R calls through .Call.
#ifndef ONDO_HOST_ENTRY_H
#define ONDO_HOST_ENTRY_H

#include <Rinternals.h>

#include "fif/options.h"
#include "host/result.h"
#include "ondo.h"

// Decomposes the double vector x; returns list(imfs, residual, nimf).
extern "C" SEXP r_fifc_run(SEXP x);

#endif
