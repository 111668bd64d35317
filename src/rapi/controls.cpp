/*
 * Turns the named list of controls from R into checked C++ values. Lookups go through
 * named_element(); control() makes absence an error, and the typed readers test type and length
 * before reading. options_from() gathers the driver's settings and checks their ranges, while
 * choice_control() turns a string into a position for engine_from(). The macro comes before the R
 * headers so that they define no unprefixed names.
 */
#define R_NO_REMAP
#include "rapi/controls.h"

#include <R.h>
#include <Rinternals.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "rapi/routines.h"

namespace ondo {

namespace {

// The element of the list named `name`, or null when there is none.
SEXP named_element(SEXP controls, const char *name) {
  SEXP names = Rf_getAttrib(controls, R_NamesSymbol);
  // The first match wins if a name is repeated. An element holding R's NULL is still found, and
  // differs from the null pointer returned for an absent name.
  for (R_xlen_t i = 0; i < XLENGTH(controls); ++i)
    if (std::strcmp(CHAR(STRING_ELT(names, i)), name) == 0)
      return VECTOR_ELT(controls, i);
  return nullptr;
}

}  // namespace

SEXP control(SEXP controls, const char *name) {
  SEXP value = named_element(controls, name);
  if (!value) Rf_error("ONDO: control `%s` is missing", name);
  return value;
}

namespace {

double real_control(SEXP controls, const char *name) {
  SEXP value = control(controls, name);
  // Nothing is coerced: 1L is refused here, just as int_control() refuses 1. NA and NaN are
  // doubles and pass, to be caught by the range test in options_from().
  if (!Rf_isReal(value) || XLENGTH(value) != 1)
    Rf_error("ONDO: control `%s` must be one double", name);
  return REAL(value)[0];
}

int int_control(SEXP controls, const char *name) {
  SEXP value = control(controls, name);
  if (!Rf_isInteger(value) || XLENGTH(value) != 1 ||
      INTEGER(value)[0] == NA_INTEGER)
    Rf_error("ONDO: control `%s` must be one integer", name);
  return INTEGER(value)[0];
}

// An optional flag: false when the list does not name it.
bool flag_control(SEXP controls, const char *name) {
  SEXP value = named_element(controls, name);
  // NA compares unequal to TRUE, so it reads as false.
  return value && Rf_asLogical(value) == TRUE;
}

}  // namespace

Options options_from(SEXP controls) {
  if (!Rf_isNewList(controls)) Rf_error("ONDO: controls must be a list");
  // Starting from a full set of options leaves the fields not assigned below at their specified
  // values.
  Options options = specified_options(kImfLimit);
  options.max_imfs = int_control(controls, "max_imfs");
  options.tolerance = real_control(controls, "tolerance");
  options.max_iterations = int_control(controls, "max_iterations");
  options.mask_factor = real_control(controls, "mask_factor");
  options.growth_factor = real_control(controls, "growth_factor");
  options.octave_trials = flag_control(controls, "octave_trials");
  options.spectral_gaps = flag_control(controls, "spectral_gaps");
  // The negated comparisons also reject NaN, for which tolerance >= 0 is false. A growth factor of
  // exactly 1 is refused; a tolerance of 0 is accepted.
  if (options.max_imfs < 0 || options.max_imfs > kImfLimit ||
      !(options.tolerance >= 0) || options.max_iterations < 1 ||
      !(options.mask_factor > 0) || !std::isfinite(options.mask_factor) ||
      !(options.growth_factor > 1) || !std::isfinite(options.growth_factor))
    Rf_error("ONDO: a control is out of range");
  return options;
}

int choice_control(SEXP controls, const char *name, const char *const *choices,
                   int count) {
  SEXP value = control(controls, name);
  if (Rf_isString(value) && XLENGTH(value) == 1) {
    const char *given = CHAR(STRING_ELT(value, 0));
    for (int i = 0; i < count; ++i)
      if (std::strcmp(given, choices[i]) == 0) return i;
  }
  // A plain buffer: Rf_error() does not return, so nothing here may need a
  // destructor.
  char listed[256] = "";
  // Two choices read "fft" or "exact"; three would read "a", "b" or "c". Each write is limited to
  // the space left, so a long list is cut short, still terminated.
  for (int i = 0; i < count; ++i) {
    const std::size_t used = std::strlen(listed);
    std::snprintf(listed + used, sizeof listed - used, "%s\"%s\"",
                  i == 0 ? "" : i + 1 == count ? " or " : ", ", choices[i]);
  }
  Rf_error("ONDO: control `%s` must be %s", name, listed);
}

Engine engine_from(SEXP controls) {
  static const char *const names[] = {"fft", "exact"};
  // The test relies on "fft" being first in `names`.
  return choice_control(controls, "engine", names, 2) == 0 ? Engine::kFft
                                                           : Engine::kExact;
}

}  // namespace ondo

// Gives R the same limit that options_from() enforces on max_imfs.
extern "C" SEXP ondo_imf_limit(void) { return Rf_ScalarInteger(ondo::kImfLimit); }
