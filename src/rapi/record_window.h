// fif()'s layout of a decomposition: the IMFs on the record alone (the
// samples of the signal the user gave, inside the extended signal the
// boundary treatment decomposed), one column per IMF.
#ifndef ONDO_RAPI_RECORD_WINDOW_H
#define ONDO_RAPI_RECORD_WINDOW_H

#include <Rinternals.h>

#include "fif/options.h"
#include "ondo.h"
#include "rapi/engines.h"

namespace ondo {

// The record: samples first, ..., first + length - 1 of the decomposed
// signal (0-based).
struct RecordWindow {
  int first;
  int length;
};

// The window given from R as c(first, length), first counted from 1, in a
// signal of n samples; an R error naming `what` when it is not an integer
// pair of a stretch of one sample or more inside the signal.
RecordWindow record_window_from(SEXP window, int n, const char *what);

// What fif()'s routines read of their controls (controls.h) and record
// window for a signal of n samples: the options, keeping the window; the
// engine; and the R function to report progress to, or FALSE.
struct WindowedControls {
  Options options;
  Engine engine;
  SEXP report;
  RecordWindow record;
};

WindowedControls windowed_controls_from(SEXP controls, SEXP window, int n);

// Builds fif()'s list from the driver's chain of the signal x (n samples),
// made with options that keep the window.  When the window is shorter than
// the signal (the record was extended), the IMFs from the first whose
// remainder (that IMF, the slower ones and the residual) has kStopExtrema
// extrema or fewer on the window are left out, as the decomposition of the
// record alone would have stopped there.  "imfs" holds the kept records'
// values, one column per IMF named "IMF1" ..; "residual" is x minus their
// sum on the window (host/residual.h); "iterations" and "mask_length" are
// the kept records' own.  Takes over the chain as lay_out_chain
// (host/run.h) does.
SEXP chain_to_record_window(const double *x, int n, RecordWindow window,
                            ImfNode head, int nimf, SEXP unwind_token);

// The number of records, of the first `count` of the chain, that hold
// values before one that does not (or the end).
int records_with_values(const ImfNode &head, int count);

// The IMFs, of the nimf given as columns on the window (x holds the
// window's samples), that a decomposition of an extended signal keeps:
// those before the first whose remainder (that IMF, the slower ones and the
// residual) has kStopExtrema extrema or fewer on the window, where the
// decomposition of the record alone would have stopped.  Allocates R
// memory.
int imfs_before_fold(const double *const *imfs, int nimf, const double *x,
                     int length);

}  // namespace ondo

#endif
