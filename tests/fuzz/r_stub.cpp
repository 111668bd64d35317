// The fuzz binaries run without R.  The library reaches R only to report a
// bad argument, which no target hands it, and to print the time stamp, which
// no target asks for, so reaching R here is a fault.
#include <R_ext/Error.h>
#include <R_ext/Print.h>

#include <cstdio>
#include <cstdlib>

extern "C" {

void REprintf(const char *format, ...) {
  std::fprintf(stderr, "R's error stream reached (%s)\n", format);
  std::abort();
}

void Rprintf(const char *format, ...) {
  std::fprintf(stderr, "R's console reached (%s)\n", format);
  std::abort();
}

void Rf_error(const char *format, ...) {
  std::fprintf(stderr, "R error raised (%s)\n", format);
  std::abort();
}

}  // extern "C"
