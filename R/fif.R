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
#' The filtering treats the samples as one period of a periodic signal.
#' Where the last sample is far from the first (a signal with a trend, such
#' as [datasets::co2]), the jump between them is felt by every IMF near both
#' ends.  Subtracting a straight line first and adding it back to the
#' residual keeps the ends clean (see the examples).
#'
#' The computation is deterministic: the same signal gives the same bits on
#' every run and every number of threads.
#'
#' @param x A numeric vector or a univariate time series (`ts`) of at least
#'   two finite samples.  Integer and logical vectors are converted to double.
#' @return An object of class `"fif"`: a list with
#'   \describe{
#'     \item{imfs}{a matrix with one row per IMF (the first row is the fastest)
#'       and one column per sample;}
#'     \item{residual}{the signal minus the sum of the IMFs, a `ts` with the
#'       time base of `x` when `x` is one;}
#'     \item{nimf}{the number of IMFs.}
#'   }
#'   Read it with [print()][print.fif()], [plot()][plot.fif()],
#'   [as.matrix()][as.matrix.fif()] or [as.data.frame()][as.data.frame.fif()].
#' @seealso [ONDO-package] for how to read a decomposition.
#' @examples
#' d <- fif(datasets::co2)
#' d
#' plot(d)
#'
#' # The IMFs and the residual add up to the signal.
#' max(abs(colSums(d$imfs) + d$residual - datasets::co2))
#'
#' # co2 rises by 50 ppm over the record, which the filtering sees as a jump
#' # from the last sample to the first.  Without the straight line the ends
#' # are clean; the line goes back into the residual.
#' t <- as.vector(time(datasets::co2))
#' line <- fitted(lm(datasets::co2 ~ t))
#' d2 <- fif(datasets::co2 - line)
#' d2$residual <- d2$residual + line
#' d2
#'
#' # A plain vector: the samples are numbered 1, 2, ...
#' fif(as.vector(datasets::sunspot.year))
#' @export
fif <- function(x, boundary = boundary_treatments) {
  x <- signal_samples(x)
  prepared <- boundary_prepare(x, match_boundary(boundary))
  result <- .Call(r_fifc_run, prepared$signal)
  structure(boundary_undo(result, prepared), class = "fif")
}

# The samples of x as a double vector (a ts keeps its time base), or an
# error that tells the user what to do.
signal_samples <- function(x) {
  if (!(is.numeric(x) || is.logical(x))) {
    stop("`x` must be a numeric vector or a time series (ts), not ",
         describe_class(x), ".", call. = FALSE)
  }
  dims <- dim(x)
  if (length(dims) > 1L && sum(dims > 1L) > 1L) {
    stop("`x` must hold a single signal, but it has dimensions ",
         paste(dims, collapse = " x "),
         "; decompose one column at a time, e.g. fif(x[, 1]).", call. = FALSE)
  }
  if (length(x) < 2L) {
    stop("`x` must have at least 2 samples; it has ", length(x), ".",
         call. = FALSE)
  }
  # Checked before the scan for missing values, which would expand a
  # compact sequence such as 1:2^31 in memory.
  if (length(x) > .Machine$integer.max) {
    stop("`x` has ", format(length(x), big.mark = ","), " samples; at most ",
         format(.Machine$integer.max, big.mark = ","), " can be decomposed ",
         "(x too long for this implementation).", call. = FALSE)
  }
  bad <- which(!is.finite(x))
  if (length(bad) > 0L) {
    stop("`x` must not contain NA, NaN or infinite values (", length(bad),
         " found, the first at position ", bad[1L], "); remove or ",
         "interpolate them first, e.g. with stats::na.omit(x).", call. = FALSE)
  }
  time_base <- stats::tsp(x)
  x <- as.double(x)
  if (!is.null(time_base)) x <- stats::ts(x, start = time_base[1L],
                                          frequency = time_base[3L])
  x
}

describe_class <- function(x) {
  if (is.null(x)) "NULL" else paste0("an object of class \"", class(x)[1L], "\"")
}
