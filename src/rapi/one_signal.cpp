// fif()'s native half.  R has checked the signal and the controls; this
// reads them, decomposes a private copy with the chosen controls and
// engine, shows progress, stops on Ctrl-C and returns the driver's chain as
// R's list, cut to the record window; run as host/run.h runs every
// decomposition for R.
#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

#include <cstdio>

#include "host/run.h"
#include "host/signal.h"
#include "rapi/record_window.h"
#include "rapi/routines.h"
#include "rapi/watched.h"

extern "C" SEXP ondo_decompose(SEXP x, SEXP controls, SEXP window) {
  const int n = ondo::signal_length(x, "x");
  const ondo::WindowedControls chosen =
      ondo::windowed_controls_from(controls, window, n);
  const double *samples = REAL(x);
  char no_memory[80];
  std::snprintf(no_memory, sizeof no_memory,
                "ONDO: not enough memory to decompose %d samples", n);

  auto run = [&]() noexcept {
    return ondo::failing_on_refusal([&]() noexcept {
      return ondo::run_watched(chosen.report, [&](ondo::Observer &observer) {
        return ondo::on_private_copy(samples, n, [&](double *work) {
          return ondo::extract_imfs_with_engine(ondo::SignalSet{work, n, 1},
                                                chosen.options, chosen.engine,
                                                observer);
        });
      });
    });
  };
  auto lay_out = [&](ImfNode head, int count, SEXP unwind_token) {
    return ondo::chain_to_record_window(samples, n, chosen.record, head,
                                        count, unwind_token);
  };
  return ondo::run_for_r(run, lay_out, no_memory);
}
