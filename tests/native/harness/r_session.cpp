#include "harness/r_session.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#define R_INTERFACE_PTRS 1
#define CSTACK_DEFNS 1
#include <Rembedded.h>
#include <Rinterface.h>
#include <Rinternals.h>
#include <R_ext/Parse.h>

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
  SEXP message = VECTOR_ELT(condition, 0);
  if (TYPEOF(message) == STRSXP && XLENGTH(message) > 0)
    out->error_message = CHAR(STRING_ELT(message, 0));
  return R_NilValue;
}

}  // namespace

void start() {
  setenv("R_HOME", ONDO_TEST_R_HOME, 0);
  const char *argv[] = {"ondo-native-tests", "--vanilla", "--silent",
                        "--no-echo"};
  Rf_initEmbeddedR(4, const_cast<char **>(argv));
  // gtest's threads and deep frames are not R's business.
  R_CStackLimit = static_cast<uintptr_t>(-1);
  R_Outputfile = nullptr;
  R_Consolefile = nullptr;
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

SEXP r_value(const std::string &code) {
  SEXP text = Rf_protect(Rf_mkString(code.c_str()));
  ParseStatus status;
  SEXP exprs = Rf_protect(R_ParseVector(text, -1, &status, R_NilValue));
  SEXP value = R_NilValue;
  for (R_xlen_t i = 0; i < XLENGTH(exprs); ++i)
    value = Rf_eval(VECTOR_ELT(exprs, i), R_GlobalEnv);
  R_PreserveObject(value);
  Rf_unprotect(2);
  return value;
}

SEXP element(SEXP list, const char *name) {
  SEXP names = Rf_getAttrib(list, R_NamesSymbol);
  for (R_xlen_t i = 0; i < XLENGTH(list); ++i)
    if (std::strcmp(CHAR(STRING_ELT(names, i)), name) == 0) return VECTOR_ELT(list, i);
  return R_NilValue;
}

Returned call(const std::function<SEXP()> &routine) {
  Returned returned{Outcome{}, R_NilValue};
  returned.outcome = capture([&] {
    returned.result = routine();
    R_PreserveObject(returned.result);
  });
  return returned;
}

}  // namespace r_session
