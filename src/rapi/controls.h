// The controls fif() checked in R, read back from their named list.
#ifndef ONDO_RAPI_CONTROLS_H
#define ONDO_RAPI_CONTROLS_H

#include <Rinternals.h>

#include "fif/options.h"
#include "rapi/engines.h"

namespace ondo {

// The element `name` of the list `controls`; an R error when it is missing.
SEXP control(SEXP controls, const char *name);

// The driver's options from `controls` (max_imfs, tolerance,
// max_iterations, mask_factor, growth_factor); an R error when one is missing, of the
// wrong type or out of range.
Options options_from(SEXP controls);

// The position in `choices` (`count` names) of the string that the control
// `name` holds; an R error listing the choices otherwise.
int choice_control(SEXP controls, const char *name, const char *const *choices,
                   int count);

// The engine named by the control `engine` ("fft" or "exact"); an R error
// otherwise.
Engine engine_from(SEXP controls);

}  // namespace ondo

#endif
