# The progress bar of one decomposition.  The number of IMFs is not known in
# advance, but how far the decomposition has come is: it ends when the mask
# reaches the length of the signal, or when the residual's extrema run out,
# and both move on a log scale (each IMF's mask is a constant factor longer
# than the last).  The native side reports after each IMF; the bar shows
# the fraction done and the time left.

# Steps of the bar: permille.
progress_steps_total <- 1000L

# The fraction of a decomposition done after `imfs` IMFs, the last with a
# mask of half-length `mask_length`, with `extrema` extrema left in a signal
# of `length` samples, when at most `max_imfs` IMFs are extracted: the
# furthest of the mask's way to the signal's length and the extrema's way
# down to one (both on a log scale), and the IMFs' way to max_imfs.
progress_fraction <- function(imfs, mask_length, extrema, length, max_imfs) {
  if (extrema == 0L || imfs >= max_imfs) return(1)
  scale <- log(length)
  by_mask <- log(max(1, 2 * mask_length + 1)) / scale
  by_extrema <- 1 - log(max(1, extrema)) / scale
  min(1, max(by_mask, by_extrema, imfs / max_imfs))
}

# A cli progress bar for a decomposition of at most max_imfs IMFs: a list of
# `report`, for the native side to call after each IMF with (imfs,
# mask_length, extrema, length), and `done`, to call with "done" when the
# decomposition returns or "failed" when it does not (a second call does
# nothing).  The bar only moves forward.  On a terminal that
# cannot redraw a line (a file, a log) each update is a new line, so there
# it moves in tenths only.
progress_bar <- function(max_imfs, dynamic = cli::is_dynamic_tty()) {
  step <- if (dynamic) 1L else progress_steps_total %/% 10L
  shown <- 0L
  extracted <- 0L
  id <- cli::cli_progress_bar(
    total = progress_steps_total,
    format = paste("Decomposing {cli::pb_bar} {cli::pb_percent} |",
                   "IMFs: {cli::pb_extra$imfs} | ETA {cli::pb_eta}"),
    format_done = "Decomposed into {cli::pb_extra$imfs} IMFs in {cli::pb_elapsed}",
    extra = list(imfs = 0L), clear = TRUE, .auto_close = FALSE)
  report <- function(imfs, mask_length, extrema, length) {
    extracted <<- imfs
    fraction <- progress_fraction(imfs, mask_length, extrema, length, max_imfs)
    reached <- step * (floor(fraction * progress_steps_total) %/% step)
    if (reached > shown && reached < progress_steps_total) {
      shown <<- reached
      cli::cli_progress_update(set = reached, extra = list(imfs = imfs),
                               id = id)
    }
  }
  done <- function(result) {
    if (result == "done") {
      # Reaching the total terminates the bar, with the count of IMFs of the
      # last report, which the steps above may have skipped.
      cli::cli_progress_update(set = progress_steps_total, extra = list(imfs = extracted),
                               id = id)
    } else {
      cli::cli_progress_done(id = id, result = result)
    }
  }
  list(report = report, done = done)
}

# native(controls), with a progress bar of the decomposition when
# controls$progress is TRUE: the bar's report goes to the native side as
# controls$progress, and the bar ends "done" when native() returns or
# "failed" when it does not.
with_progress_bar <- function(controls, native) {
  if (!isTRUE(controls$progress)) return(native(controls))
  bar <- progress_bar(controls$max_imfs)
  controls$progress <- bar$report
  on.exit(bar$done("failed"))
  result <- native(controls)
  bar$done("done")
  result
}
