// The fatal-error report shared by the utilities that check their
// arguments: an empty line, "<ROUTINE> - Fatal error", one detail line on
// R's error stream, then the R error "ONDO: fatal error".
#ifndef ONDO_INTERP_FATAL_H
#define ONDO_INTERP_FATAL_H

namespace ondo {

// routine_line and detail_line are printed verbatim (each ends in "\n").
// Never returns: R unwinds the call.  Callers hold no owners when calling it,
// since R's unwinding does not run C++ destructors.
[[noreturn]] void report_fatal(const char *routine_line,
                               const char *detail_line);

}  // namespace ondo

#endif
