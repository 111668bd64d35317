// R embedded in the test binary: started once by main(), with R's console
// routed through here so that tests can capture what a routine writes to
// R's error stream and catch the R error it raises.
#ifndef ONDO_TEST_R_SESSION_H
#define ONDO_TEST_R_SESSION_H

#include <functional>
#include <string>

// R's object type, as Rinternals.h declares it.
typedef struct SEXPREC *SEXP;

namespace r_session {

// Starts the embedded R; called once, before any test runs.
void start();
void stop();

// What happened during one call made through capture().
struct Outcome {
  bool raised_error = false;  // the call ended with an R error
  std::string error_message;  // conditionMessage() of that error
  std::string error_stream;   // everything written to R's error stream
  std::string console;        // everything written to R's console
};

// Runs `body` inside R's error handling.  An R error raised by the body
// (Rf_error longjmps out of it) is caught and reported in the outcome.
// The body must hold no C++ objects with destructors across a call that
// may raise an R error.
Outcome capture(const std::function<void()> &body);

// What a routine returned when called through capture(): its result, kept
// from R's garbage collector until released with R_ReleaseObject, or R's
// NULL when it raised an error.
struct Returned {
  Outcome outcome;
  SEXP result;
};
Returned call(const std::function<SEXP()> &routine);

}  // namespace r_session

#endif
