/*
 * Prints the report first, since Rf_error does not return.
 */
#include "interp/fatal.h"

#include <R_ext/Error.h>
#include <R_ext/Print.h>

namespace ondo {

void report_fatal(const char *routine_line, const char *detail_line) {
  REprintf("\n");
  // Passed through %s, a percent sign in the text stays literal.
  REprintf("%s", routine_line);
  REprintf("%s", detail_line);
  Rf_error("ONDO: fatal error");
}

}  // namespace ondo
