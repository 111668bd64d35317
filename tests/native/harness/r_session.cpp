/*
 * Starts R inside the test process and sends its console output to a callback. While a capture
 * runs, a shared pointer names the outcome that collects this text and any error message;
 * otherwise the text goes to stdout or stderr. That pointer is single, so captures must not nest
 * or overlap.
 */
#include "harness/r_session.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#define R_INTERFACE_PTRS 1
#define CSTACK_DEFNS 1
#include <Rembedded.h>
#include <Rinterface.h>
#include <Rinternals.h>

namespace r_session {
namespace {

Outcome *current = nullptr;

void write_console(const char *buf, int len, int otype) {
  if (current) {
    (otype == 0 ? current->console : current->error_stream).append(buf, len);
  } else {
    std::fwrite(buf, 1, static_cast<std::size_t>(len),
                otype == 0 ? stdout : stderr);
  }
}

SEXP run_body(void *data) {
  (*static_cast<const std::function<void()> *>(data))();
  return R_NilValue;
}

SEXP on_error(SEXP condition, void *data) {
  Outcome *out = static_cast<Outcome *>(data);
  out->raised_error = true;
  // The first element of an R error condition is its message.
  SEXP message = VECTOR_ELT(condition, 0);
  if (TYPEOF(message) == STRSXP && XLENGTH(message) > 0)
    out->error_message = CHAR(STRING_ELT(message, 0));
  return R_NilValue;
}

}  // namespace

void start() {
  // The final 0 keeps an R_HOME that is already set.
  setenv("R_HOME", ONDO_TEST_R_HOME, 0);
  const char *argv[] = {"ondo-native-tests", "--vanilla", "--silent",
                        "--no-echo"};
  Rf_initEmbeddedR(4, const_cast<char **>(argv));
  // gtest's threads and deep frames are not R's business.
  R_CStackLimit = static_cast<uintptr_t>(-1);
  R_Outputfile = nullptr;
  R_Consolefile = nullptr;
  // R uses the Ex callback, which tells output from errors, only while the plain one is null.
  ptr_R_WriteConsole = nullptr;
  ptr_R_WriteConsoleEx = write_console;
}

void stop() { Rf_endEmbeddedR(0); }

Outcome capture(const std::function<void()> &body) {
  Outcome out;
  current = &out;
  R_tryCatchError(run_body, const_cast<std::function<void()> *>(&body),
                  on_error, &out);
  current = nullptr;
  return out;
}

Returned call(const std::function<SEXP()> &routine) {
  Returned returned{Outcome{}, R_NilValue};
  returned.outcome = capture([&] {
    returned.result = routine();
    // Preserved at once, before a later R allocation could collect it.
    R_PreserveObject(returned.result);
  });
  return returned;
}

}  // namespace r_session
