#' Decompose a signal into intrinsic mode functions
#'
#' Fast Iterative Filtering splits a real signal into intrinsic mode
#' functions (IMFs), from the fastest oscillation to the slowest, and a
#' residual: the IMFs and the residual add up to the signal.
#'
#' Each IMF is extracted by smoothing what is left of the signal with a
#' low-pass mask whose length follows from the spacing of that signal's
#' extrema, and taking the difference: the IMF is what oscillates faster
#' than the mask.  The next IMF is taken from the smoothed remainder with a
#' longer mask, and so on until the remainder has too few extrema to hold
#' another oscillation; that remainder is the residual.  The number of IMFs
#' is therefore decided by the signal, not chosen in advance.
#'
#' The filtering treats the samples as one period of a periodic signal, so
#' the step from the last sample back to the first is part of what it
#' decomposes: where the last sample is far from the first (a signal with a
#' trend, such as [datasets::co2]), or a tone does not fit a whole number of
#' periods into the record, that jump is felt by every IMF near both ends
#' and breeds IMFs of its own.  `boundary` chooses how the ends are treated
#' before decomposing; the treatment is undone on the result, which always
#' describes the samples of `x`:
#' \describe{
#'   \item{`"predict"` (the default)}{the straight line through the first
#'     and the last sample is taken out, and the record is continued past
#'     both ends by linear prediction (an autoregressive model fitted by
#'     Burg's method, of order up to 40), which carries on the oscillations
#'     it ends with; each continuation is about half a record long (the
#'     extended length is rounded up to an even product of 2, 3, 5 and 7,
#'     with at most four factors 7, which the transforms handle fast) and
#'     fades to zero under a half cosine, where the two meet.  The forecast
#'     also tells noise from oscillation: each IMF's mask is first tried at
#'     twice the previous one's length, and that IMF is kept when the
#'     forecast does not carry it on past the record's ends (noise, which
#'     is so split into octaves); otherwise the mask is the one the rule
#'     gives (see Controls).}
#'   \item{`"periodic"`}{nothing is done: the samples are one period.}
#'   \item{`"ends"`}{the straight line through the first and the last
#'     sample is taken out, which closes the jump but leaves a kink.}
#'   \item{`"linear"`, `"quadratic"`}{the least-squares line or parabola
#'     is taken out.}
#'   \item{`"mirror"`}{the record is continued by its reflection about each
#'     end sample (half a record on each side): no jump, but a kink.}
#'   \item{`"odd"`}{the line through the end samples is taken out and the
#'     record continued by its odd reflection about each end sample, which
#'     carries on the slope as well.}
#'   \item{`"mirror_taper"`, `"odd_taper"`}{as `"mirror"` and `"odd"`, with
#'     the reflections fading under a half cosine (to the record's mean, or
#'     to zero).}
#' }
#' A trend that is taken out goes back into the residual, so the IMFs and
#' the residual still add up to `x`.  An extension doubles the length the
#' filtering works on, and so takes about four times as long.  The default
#' was chosen by comparing every treatment, on signals with known
#' components, with the decompositions of the EMD family (see the
#' package's README).
#'
#' With every treatment but `"periodic"`, a short record (up to 65,536
#' samples) keeps no IMF whose mean period it cannot show twice: from the
#' first after which every IMF is slower than half the record, the IMFs go
#' into the residual; and adjacent IMFs of the same mean period are added
#' up, as [combine()] does.
#'
#' The computation is deterministic: the same signal gives the same bits on
#' every run and every number of threads.  It does not depend on the
#' signal's magnitude: any finite signal decomposes, and `fif(2^k * x)` is
#' `2^k * fif(x)` bit for bit (a signal far from 1 in magnitude is
#' decomposed scaled by a power of two and its parts are scaled back).
#'
#' @section Engines:
#' Both engines compute the same decomposition (the same masks, extremum
#' counts, spectral floors, convergence test and stops) and differ in how
#' they compute spectra.
#' \describe{
#'   \item{`"fft"` (the default)}{fast Fourier transforms (FFTW), the powers
#'     of the filter as running products: the cost grows a little faster
#'     than n log n (white noise of a million samples takes seconds, see
#'     `bench/README.md` in the source package).  The IMFs agree with the exact
#'     engine's to about 1e-12 of the signal's largest value.  Rarely, when
#'     a convergence ratio or an extremum lies within rounding of its
#'     threshold, one IMF takes one filter iteration more or fewer and the
#'     IMFs from there on differ visibly (see `bench/README.md` in the
#'     source package for how often).}
#'   \item{`"exact"`}{direct transforms summed term by term in a fixed
#'     order, reproducing the native library's specified decomposition bit
#'     for bit on every machine; the cost grows as n^2, which keeps it to
#'     signals of some ten thousand samples.}
#' }
#'
#' @section Controls:
#' With `engine = "exact"`, `boundary = "periodic"`, `tolerance = 0.001`
#' and `growth_factor = 1.1` (the specified controls) the decomposition is
#' exactly the one the native library specifies.  The defaults of
#' `tolerance` and `growth_factor` are smaller and larger than that: each
#' IMF then takes an oscillation whole instead of in several bites, and
#' close oscillations are told apart more sharply (the package's README has
#' the figures).  Change the controls to trade fidelity for speed or to cap
#' the number of IMFs.  The controls act alike in both engines.
#' \describe{
#'   \item{max_imfs}{stops after this many IMFs; what is left, however much
#'     it still oscillates, is the residual.}
#'   \item{tolerance}{each IMF is filtered with the smallest power of the
#'     filter at which one more application changes the result by at most
#'     this fraction of its squared norm.  Smaller values apply the filter
#'     more often (sharper IMFs, slower).}
#'   \item{max_iterations}{the most filter applications per IMF, whatever
#'     the tolerance.}
#'   \item{mask_factor}{scales the mask length of each IMF relative to the
#'     mean spacing of the extrema of what is left: larger masks put more
#'     slow oscillation into each IMF and give fewer IMFs.}
#'   \item{growth_factor}{when what is left has as many extrema as before
#'     (the rest of an oscillation the previous IMF did not take whole), the
#'     rule would give the same mask again; it is made this much longer
#'     instead.  A small factor takes an oscillation in several bites, each
#'     an IMF of the same period; a larger one takes it in one but may merge
#'     oscillations of close periods.  See [combine()] to add up such IMFs
#'     afterwards.}
#' }
#'
#' @section Interrupting, progress and parallel workers:
#' A long decomposition stops within about a second when you press Ctrl-C
#' (or Esc in the R GUI): everything is released and R's interrupt is
#' raised, as for any R function.  With `progress = TRUE` a progress bar
#' from the cli package shows how far the decomposition has come and the
#' time it still needs, with the IMFs extracted so far.  The number of IMFs
#' is not known in advance, but the decomposition ends when the mask nears
#' the signal's length or the extrema of what is left run out, and both
#' move steadily (on a log scale) from one IMF to the next: the bar follows
#' whichever is further.  It appears once the call has run for two seconds
#' (one when it is less than half done; cli's option
#' `cli.progress_show_after` changes that).  Where the output cannot redraw
#' a line, as in a log file, it moves in tenths, a line each.
#'
#' Decompositions can run in forked workers ([parallel::mclapply()],
#' future's multicore plan) also after one has run in the parent: the
#' library's threads do not survive a fork, so in a forked child each
#' decomposition runs on one thread, with the same result bits.
#'
#' @param x A numeric vector, a univariate time series (`ts`) or a zoo
#'   series (of the zoo package, an xts series among them) of at least
#'   two finite samples.  Integer and logical vectors are converted to double.
#'   Or a set of such signals: a numeric matrix or multivariate time series
#'   (`mts`) with one signal per column, a data frame of numeric columns, or
#'   a list of vectors and time series; see [fif_set] for how a set is
#'   decomposed and spread over processes or machines.
#' @param ... Not used: the controls are given by their full names, and
#'   anything else (a misspelt or shortened name) is an error.
#' @param engine `"fft"` (the default) or `"exact"`: how the spectra are
#'   computed (see Engines).
#' @param max_imfs The most IMFs to extract: a whole number >= 0, or `Inf`
#'   (as many as the signal holds).
#' @param tolerance The convergence threshold of the filter iteration, a
#'   number >= 0.
#' @param max_iterations The most filter iterations per IMF, a whole
#'   number >= 1.
#' @param mask_factor The factor of the mask-length rule, a number > 0.
#' @param growth_factor How much longer than the previous IMF's the mask of
#'   an IMF is made when the rule would not lengthen it, a number > 1.
#' @param progress Whether to show a progress bar for long decompositions
#'   (see Interrupting, progress and parallel workers).  For a set of
#'   signals, whether to report one step per signal through the progressr
#'   package (see [fif_set]).
#' @param boundary How the ends of the record are treated: one of
#'   `"predict"` (the default), `"periodic"`, `"ends"`, `"linear"`,
#'   `"quadratic"`, `"mirror"`, `"mirror_taper"`, `"odd"` and `"odd_taper"`;
#'   see Details.
#' @param threads The most threads the native work of the call may use, a
#'   whole number >= 1.  By default `getOption("ondo.threads")`, else
#'   [parallelly::availableCores()]: the cores this R process is granted
#'   (it honours `options(mc.cores)`, CPU affinity, cgroup quotas and job
#'   schedulers' allocations, and is 1 inside a future worker, so that
#'   workers times threads never exceed the cores) and no more than the
#'   environment variable `OMP_NUM_THREADS` allows.  A set spread over the
#'   workers of a future plan gives each worker these cores divided by the
#'   number of workers.  A count asked for (`threads` or the option) is
#'   used as it is; the default gives way to other programs' load, taking
#'   only the cores they leave free when the call starts, where that load
#'   falls on this process's CPUs (not when the process is confined to some
#'   of them, by a scheduler's cpuset or `taskset`), unless
#'   `options(ondo.yield_to_load = FALSE)`.  `$controls$threads` records
#'   the count used.  The result is the same bits at any number of threads.
#' @param bad_signals What to do when some signals of a set (or records, with
#'   `joint = TRUE`) cannot be decomposed (missing values, not numeric,
#'   fewer than two samples, a record of one channel):
#'   `"error"` names each of them in one error before any work starts;
#'   `"skip"` decomposes the others and warns with the same list.  The
#'   signals (and joint records) whose decomposition or `keep` function
#'   fails on a worker are reported alike once all are done (see
#'   [fif_set]).  Not used for a single signal, which is always checked
#'   with an error.
#' @param joint Whether to decompose the channels (columns) of `x`
#'   together, IMF k the same band in every channel; see [fif_joint].
#' @param keep For a set of signals (or of records with `joint = TRUE`):
#'   `NULL` (the default) to return the decompositions, or a function of
#'   one decomposition, such as `function(d) summary(d)$components`, whose
#'   value is returned for each signal instead.  It runs where the
#'   decomposition is made, on the worker of the future plan, so that only
#'   its value is sent back; see [fif_set].  A signal for which it (or the
#'   decomposition) fails is named as `bad_signals` says, and the other
#'   signals' values are kept.  Not for a single signal.
#' @param mask_placement How the length of each IMF's mask is chosen:
#'   `"extrema"` (the default), from the number of extrema of what is left
#'   of the signal; or `"spectrum"`, which also reads the power spectrum of
#'   what is left (of the record itself, under a Hann window) and, where
#'   its highest band of content stands apart from the slower content
#'   across a gap of at least 50 dB, makes the mask just long enough to pass
#'   that band whole and filters until the content below the gap has left
#'   the IMF (to a thousandth of `tolerance`).  Two tones close in
#'   frequency, or a sweeping component beside a steady one, then come out
#'   in IMFs of their own; where the spectrum shows no such gap (noise, or
#'   bands that overlap) the extrema decide as with `"extrema"`.  Each IMF
#'   costs one more transform of the record.  For one signal and for sets;
#'   channels decomposed together (`joint = TRUE`) keep the extrema rule.
#' @return For a single signal, an object of class `"fif"`: a list with
#'   \describe{
#'     \item{imfs}{the IMFs, one column per IMF named `IMF1` (the fastest) to
#'       `IMFk`, one row per sample; a time series (`ts`, or `mts` with two
#'       IMFs or more) with the very `tsp()` of `x` when `x` is one (so that
#'       [window()] and [time()] work on it as on `x`), a zoo series on the
#'       index of `x` when `x` is one, else a matrix;}
#'     \item{residual}{the signal minus the sum of the IMFs, a `ts` or a zoo
#'       series like `x` when `x` is one, else a vector;}
#'     \item{nimf}{the number of IMFs, the number of columns of `imfs`;}
#'     \item{iterations}{the filter iterations applied for each IMF;}
#'     \item{mask_length}{the mask half-length, in samples, of each IMF;}
#'     \item{controls}{the controls the decomposition was made with,
#'       the engine among them.}
#'   }
#'   Read it with [print()][print.fif()], [summary()][summary.fif()],
#'   [plot()][plot.fif()], [as.matrix()][as.matrix.fif()] or
#'   [as.data.frame()][as.data.frame.fif_decomposition()]; keep some IMFs with
#'   \code{\link[=[.fif]{d[i]}}.
#'
#'   For a set, an object of class `"fif_set"` holding one `"fif"` per
#'   signal, named after the signals (see [fif_set]); with `keep`, a list
#'   of its values, one per signal, named after them.  With `joint = TRUE`,
#'   an object of class `"fif_joint"` (see [fif_joint]).  A decomposition
#'   of any shape (`"fif"`, `"fif_joint"`, and `"fif2d"` of [fif2d()]) also
#'   has the class `"fif_decomposition"`, whose methods serve them all:
#'   \code{\link[=[.fif_decomposition]{d[i]}}, `d[["name"]]`, [combine()]
#'   and [as.data.frame()][as.data.frame.fif_decomposition()].
#' @seealso [ONDO-package] for how to read a decomposition.
#' @examples
#' d <- fif(datasets::co2)
#' d
#' plot(d)
#' summary(d)
#' # Neighbouring IMFs of the same period, added up.
#' combine(d)
#'
#' # The IMFs and the residual add up to the signal.
#' max(abs(rowSums(d$imfs) + d$residual - datasets::co2))
#' # The annual cycle, on the time axis of co2.
#' plot(d$imfs[, "IMF2"])
#'
#' # co2 rises by 50 ppm over the record.  Read as one period, the record
#' # jumps by 50 ppm from its last sample back to its first, and the fastest
#' # IMF swings far wider in the first and last year than in between; the
#' # default treatment keeps it as wide there as anywhere.
#' periodic <- fif(datasets::co2, boundary = "periodic")
#' swing <- function(d, months) diff(range(d$imfs[months, 1]))
#' c(first_year = swing(periodic, 1:12), interior = swing(periodic, 13:456))
#' c(first_year = swing(d, 1:12), interior = swing(d, 13:456))
#'
#' # At most two IMFs; the slower oscillations stay in the residual.
#' fif(datasets::co2, max_imfs = 2)
#'
#' # A plain vector: the samples are numbered 1, 2, ...
#' fif(as.vector(datasets::sunspot.year))
#'
#' # Two tones whose periods differ by a third, split where the spectrum
#' # shows the gap between them.
#' t <- 0:1999
#' tones <- sin(2 * pi * t / 20) + sin(2 * pi * t / 30)
#' fif(tones, mask_placement = "spectrum")
#' @export
fif <- function(x, ..., engine = c("fft", "exact"), max_imfs = Inf,
                tolerance = 1e-4, max_iterations = 200, mask_factor = 1.6,
                growth_factor = 1.3,
                boundary = c("predict", "periodic", "ends", "linear",
                             "quadratic", "mirror", "mirror_taper", "odd",
                             "odd_taper"),
                progress = interactive(), bad_signals = c("error", "skip"),
                threads = NULL, joint = FALSE, keep = NULL,
                mask_placement = c("extrema", "spectrum")) {
  check_dots_empty(...)
  bad_signals <- checked_bad_signals(bad_signals)
  keep <- checked_keep(keep)
  checked_controls <- function() {
    controls <- decomposition_controls(max_imfs, tolerance, max_iterations,
                                       mask_factor, growth_factor, engine,
                                       progress)
    controls$boundary <- checked_boundary(boundary)
    controls$mask_placement <- checked_mask_placement(mask_placement)
    controls["threads"] <- list(requested_threads(threads))
    controls
  }
  if (checked_flag(joint, "joint")) {
    if (is_joint_set(x)) {
      return(decompose_joint_set(x, checked_controls(), bad_signals, keep))
    }
    refuse_keep_for_one(keep)
    x <- joint_channels(x)
    return(decompose_joint(x, checked_controls()))
  }
  # A data frame of one column is one signal, as a matrix of one column is.
  if (is.data.frame(x) && length(x) == 1L) x <- x[[1L]]
  if (is_signal_set(x)) {
    return(decompose_set(x, checked_controls(), bad_signals, keep))
  }
  refuse_keep_for_one(keep)
  x <- signal_samples(x)
  decompose_shape(signal_shape, x, checked_controls())
}

# A single signal (a double vector, or a ts of doubles), as
# decompose_shape() takes a shape: its ends treated before, and undone
# after; from a short record only the scales it shows (but for the periodic
# reading, which does nothing to the record).  Sets of short signals run
# side by side, one per thread.
signal_shape <- list(
  check_memory = function(x, controls) {
    check_memory(signal_need(length(x), controls), length(x),
                 changes = signal_changes(controls))
  },
  values = function(x) filtered_samples(x),
  prepare = function(values, controls) boundary_prepare(values, controls$boundary),
  run = function(prepared, controls) {
    .Call(ondo_r$ondo_decompose, prepared$signal, native_controls(controls),
          prepared$window)
  },
  run_side_by_side = function(prepared, controls) {
    .Call(ondo_r$ondo_decompose_set, lapply(prepared, `[[`, "signal"),
          native_controls(controls), lapply(prepared, `[[`, "window"))
  },
  finish = function(raw, prepared, x, controls) {
    d <- new_fif(boundary_undo(raw, prepared), x, controls = recorded_controls(controls))
    if (controls$boundary != "periodic") d <- shown_scales(d)
    d
  })

# The longest record whose IMFs shown_scales() reads: the mean periods
# take a pass over every IMF (seconds at a million samples), and it is the
# short records whose slowest IMFs crowd at a few periods per record.
short_record <- 2^16

# d without the IMFs the record cannot show twice (from the first after
# which every IMF's mean period is longer than half the record, or
# undefined: they go into the residual) and with adjacent IMFs of the same
# mean period added up (combine()), as a short record breeds them.
shown_scales <- function(d) {
  if (imf_count(d) == 0L || sample_count(d) > short_record) return(d)
  periods <- imf_periods(d)
  shown <- !is.na(periods) & periods <= sample_count(d) / 2
  kept <- if (any(shown)) max(which(shown)) else 0L
  if (kept < imf_count(d)) d <- keep_imfs(d, seq_len(kept))
  combine(d, tolerance = 0)
}

# The controls a decomposition records: all but the progress bar's, with
# max_imfs as asked for: Inf stays Inf, though the native side is given the
# most IMFs it can extract.
recorded_controls <- function(controls) {
  if (controls$max_imfs >= imf_limit) controls$max_imfs <- Inf
  controls[setdiff(names(controls), "progress")]
}

# The controls handed to the native decomposition.  A forecast carries the
# record's oscillations on but not its noise: the driver tries octaves and
# keeps them for what the forecast does not carry (src/fif/driver.cpp).
native_controls <- function(controls) {
  controls$octave_trials <- identical(controls$boundary, "predict")
  controls$spectral_gaps <- identical(controls$mask_placement, "spectrum")
  controls
}

# The samples of x as a double vector (a ts keeps its time base, a zoo
# series its index), or an error that tells the user what to do.
signal_samples <- function(x) {
  problem <- signal_problem(x)
  if (!is.null(problem)) stop("`x` ", problem, call. = FALSE)
  with_time_base(as.double(x), x)
}

# Why x cannot be decomposed as one signal, as the rest of a sentence about
# it ("must have at least 2 samples; it has 1."), or NULL when it can.
signal_problem <- function(x) {
  if (!(is.numeric(x) || is.logical(x))) {
    return(paste0("must be a numeric vector or a time series (ts), not ",
                  describe_class(x), "."))
  }
  dims <- dim(x)
  if (length(dims) > 1L && sum(dims > 1L) > 1L) {
    return(paste0("must hold a single signal, but it has dimensions ",
                  paste(dims, collapse = " x "), "; give a set of signals ",
                  "as the columns of a matrix or as a list."))
  }
  if (length(x) < 2L) {
    return(paste0("must have at least 2 samples; it has ", length(x), "."))
  }
  # Checked before the scan for missing values, which would expand a
  # compact sequence such as 1:2^31 in memory.
  if (length(x) > .Machine$integer.max) {
    return(too_many_problem(length(x), "samples", " (x too long for this implementation)"))
  }
  bad <- which(!is.finite(x))
  if (length(bad) > 0L) {
    return(paste0("must not contain NA, NaN or infinite values (", length(bad),
                  " found, the first at position ", bad[1L], "); interpolate ",
                  "them first rather than remove them, which would shift the ",
                  "samples after them in time, e.g. with zoo::na.approx(x) or ",
                  "stats::approx()."))
  }
  NULL
}

# "has <count> <unit>; at most <the most> can be decomposed<why>.": what is
# wrong with an input of more values than a decomposition takes.
too_many_problem <- function(count, unit, why = "") {
  paste0("has ", format(count, big.mark = ","), " ", unit, "; at most ",
         format(.Machine$integer.max, big.mark = ","), " can be decomposed", why, ".")
}
