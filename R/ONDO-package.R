#' ONDO: Fast Iterative Filtering decomposition of signals
#'
#' ONDO splits a one-dimensional real signal into intrinsic mode functions
#' (IMFs) by Fast Iterative Filtering.  [fif()] is the one function to call.
#'
#' @section What a decomposition gives:
#' An IMF is an oscillation about zero whose period and amplitude may drift
#' slowly along the signal: the annual cycle of a monthly series, the
#' eleven-year cycle of the sunspot numbers.  `fif(x)` returns
#' \itemize{
#'   \item the IMFs, ordered from the fastest (IMF1, the shortest period) to
#'     the slowest, as the columns of `$imfs` (on the signal's time axis
#'     when the signal is a time series);
#'   \item the residual, `$residual`: what is left after the slowest IMF, too
#'     slow to oscillate within the record.  It carries the signal's level
#'     and its trend.
#' }
#' The IMFs and the residual add up to the signal, sample by sample (to
#' rounding).  A group of neighbouring IMFs can be added up to keep a band of
#' periods, e.g. all IMFs slower than a year for a smoothed series, or the
#' residual alone for the trend: `d[1:2]` keeps the first two IMFs and adds
#' the others to the residual (see \code{\link{[.fif}}).  One physical cycle sometimes
#' comes out split over two adjacent IMFs of similar period; [combine()]
#' adds them up to show it whole.
#'
#' @section Many signals:
#' `fif()` of a matrix (one signal per column), a data frame or a list of
#' signals decomposes each with the same controls and returns them as a set,
#' spread over the plan chosen with `future::plan()` when `future.apply` is
#' installed; see [fif_set].
#'
#' @section How to read it:
#' `print()` lists each component with its mean period (from its zero
#' crossings; in units of time for a time series) and its share of the
#' components' total variance, which tells at a glance which IMF is which
#' cycle and which ones matter; `summary()` adds each component's amplitude
#' and the orthogonality index (see [summary.fif()]).  `plot()` stacks the
#' signal, the IMFs and the residual on one time axis, each with its own
#' vertical scale, over several pages when there are many (see
#' [plot.fif()]).  `as.matrix()` and `as.data.frame()` give the components
#' as columns (see [as.matrix.fif()]).  [hilbert()] follows each IMF's
#' amplitude and frequency sample by sample, and draws the Hilbert spectrum:
#' how the oscillations change in time (see [plot.fif_hilbert()]).  With
#' ggplot2 installed, `autoplot()` draws the same figures as ggplot objects
#' (see [autoplot.fif()]).
#'
#' The filtering treats the signal as periodic: the last sample is followed
#' by the first.  When the two ends differ much, as in a signal with a
#' trend, that jump would distort every IMF near both ends, so by default
#' [fif()] takes out the line through the end samples and continues the
#' record past both ends by linear prediction before decomposing (its
#' `boundary` argument chooses other treatments).  Values in the first and
#' last cycle of each IMF deserve less trust than the middle in any case.
#'
#' @section Exactness:
#' The native library computes its transforms, masks and filters in a fixed
#' order of operations and is compiled without contraction into fused
#' multiply-adds (the package's `configure` script checks that the compiler
#' accepts `-ffp-contract=off`), so a decomposition gives the same bits on
#' every run, whatever the number of threads (see `threads` in [fif()]).
#'
#' @section Calling the library from C:
#' The native routines are exported from the package's shared library with C
#' linkage.  Their declarations are in the installed header
#' `system.file("include", "ondo.h", package = "ONDO")`, and a short C
#' program that calls two of them is installed as
#' `system.file("examples", "ondo_example.c", package = "ONDO")`.  The
#' package's README (in the source package) says how to compile and link
#' it, and has a tour of two decompositions, of [datasets::co2] and
#' [datasets::sunspot.year], that explains what each IMF captures.
#'
#' @useDynLib ONDO, .registration = TRUE
"_PACKAGE"
