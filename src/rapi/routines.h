// The routines of the R-facing library, registered in ondo_r_init.cpp.
#ifndef ONDO_RAPI_ROUTINES_H
#define ONDO_RAPI_ROUTINES_H

#include <Rinternals.h>

extern "C" {

// fif()'s decomposition of one checked double vector x with the controls in
// the named list `controls` (max_imfs, tolerance, max_iterations,
// mask_factor, growth_factor, engine, progress), reported on the record
// window = c(first, length) of x (first counted from 1); returns
// list(imfs, residual, nimf, iterations, mask_length) as
// chain_to_record_window (rapi/record_window.h) builds it, the IMFs that
// oscillate only outside a shorter window left out.
SEXP ondo_decompose(SEXP x, SEXP controls, SEXP window);

// fif2d()'s decomposition of the double matrix z (at least 2 x 2, checked
// in R) with the controls in the named list `controls` (those of
// ondo_decompose but the engine, and edges = "mirror" or "periodic"):
// returns list(imfs = rows x cols x nimf array, residual = rows x cols
// matrix, nimf, iterations, mask_length), the residual being what the
// IMFs left of z.
SEXP ondo_decompose_image(SEXP z, SEXP controls);

// The double matrix z continued past its edges by forecasts (forecast_image()):
// margins = c(rows before, rows after, columns before, columns after).
SEXP ondo_forecast_image(SEXP z, SEXP margins);

// fif(joint = TRUE)'s decomposition of the channels (columns) of the double
// matrix x together, each IMF with one mask and one filter power for all
// channels (fif/driver.h), with the controls of ondo_decompose and
// joint_rule ("shortest", fif()'s mask rule, or "median" or "longest"),
// reported on the record window = c(first, length) of every channel: returns
// list(imfs = length x nimf x channels array, residual = length x channels
// matrix, nimf, iterations, mask_length).  The IMFs from the first whose
// remainder has 3 extrema or fewer on a shorter window in every channel are
// left out.
SEXP ondo_decompose_joint(SEXP x, SEXP controls, SEXP window);

// Decomposes each double vector of the list `signals` (checked in R) with
// the same controls, the signals side by side, one per thread; returns the
// list of their results, each as ondo_decompose's on its window from the
// list `windows`.
SEXP ondo_decompose_set(SEXP signals, SEXP controls, SEXP windows);

// The thread policy: c(threads = the default count (util/parallel.h: the
// CPU affinity, OMP_NUM_THREADS and OMP_THREAD_LIMIT), one_per_thread_below
// = the length under which a signal of a set is decomposed on a thread of
// its own).
SEXP ondo_thread_policy(void);

// Sets the thread budget of the R call in progress (the integer `most`,
// 0 ends it; see util/parallel.h) and returns the budget it replaced, for
// the caller to put back when its call ends.
SEXP ondo_set_thread_budget(SEXP most);

// Ends an R call's thread budget as ondo_set_thread_budget(previous) does;
// when no outer call is left, gives the C heap's free memory back to the
// system (util/pages.h).
SEXP ondo_end_call(SEXP previous);

// The threads a call uses by default: the integer `asked` (>= 1, the cores
// the process is granted) cut to the free cores when the logical
// `yield_to_load` is TRUE (util/parallel.h: threads_for_call).
SEXP ondo_threads_for_call(SEXP asked, SEXP yield_to_load);

// The autoregressive models of orders 1..order_max of the double vector x
// (2 samples or more, 1 <= order_max < its length) fitted by Burg's method:
// list(coefficients = order_max x order_max matrix whose row p holds the
// model of order p, variance = the innovations variance of orders
// 0..order_max), as burg_models (analysis/burg.h) computes them.
SEXP ondo_burg(SEXP x, SEXP order_max);

// The forecasts of the autoregressive model `ar` (a double vector, ar[j]
// weighing the value j + 1 steps back) from each start of the list
// `recent` (as many values as ar, most recent first): a list whose element
// k is the double vector of steps[k] values ar_forecast (analysis/burg.h)
// computes past recent[[k]], computed side by side.
SEXP ondo_ar_forecast(SEXP ar, SEXP recent, SEXP steps);

// x less the row sums of the double matrix imfs (a row per sample of the
// double vector x), each row summed as rowSums() sums it; or, for an array
// imfs of samples x IMFs x channels and a matrix x of samples x channels,
// the same for each channel, as a matrix like x.
SEXP ondo_record_residual(SEXP x, SEXP imfs);

// For each component of a signal's decomposition, the columns of the double
// matrix imfs (a row per sample) and then the double vector residual, each
// scaled by 2^-exponent: list(crossings = the times it changes sign, zeros
// skipped, squares = the sum of its squares about its mean, signal_squares
// = the sum of the squares of the sum of the centred components), read in
// place.
SEXP ondo_component_measures(SEXP imfs, SEXP residual, SEXP exponent);

// The lowest and the highest value of a curve in each run of `size`
// consecutive samples (the last run shorter), as a 2 x runs matrix: the
// curve of n samples is the sum of the columns `columns` (integer, from 1)
// of the double values read as columns of n, plus the double vector extra
// unless it is NULL, each sample summed as rowSums() sums a row.
SEXP ondo_envelope(SEXP values, SEXP columns, SEXP extra, SEXP n, SEXP size);

// The Hilbert spectrum's grid: list(grid = time_bins x frequency_bins in
// a double vector, time = the mean time of each time bin, count = its
// samples).  The amplitudes (times 2^-exponent; squared with flags[2], the
// energy) of the IMFs `chosen` (integer, from 1) of the double matrices
// frequency and amplitude (a row per sample) are each summed into the time
// bin of its sample (time_bins bins of equal numbers of consecutive
// samples, the double or integer vector time giving each sample's time)
// and shared by the two frequency bins nearest it.  layout = c(time_bins,
// frequency_bins, the first bin edge, the bins' width, the lowest and the
// highest frequency drawn, exponent); frequency bins are of log10
// frequency with flags[1].
SEXP ondo_hilbert_bins(SEXP frequency, SEXP amplitude, SEXP chosen, SEXP time,
                       SEXP layout, SEXP flags);

// The most IMFs one decomposition may extract (kImfLimit, fif/options.h),
// as one integer: the limit R's controls are checked against.
SEXP ondo_imf_limit(void);

// The bytes this process can still get: c(address_space = under its
// address-space limit, cgroup = under its cgroup's memory limit, available =
// the system's available memory), NA for each that is unknown or absent.
SEXP ondo_memory_room(void);

// hilbert()'s analysis of the columns of a double matrix `components` (at
// least 2 rows): returns list(amplitude, phase, frequency), matrices of its
// shape holding each column's instantaneous amplitude, unwrapped phase
// (radians) and frequency (cycles per sample).
SEXP ondo_hilbert(SEXP components);

}

#endif
