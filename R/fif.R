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
fif <- function(x) {
  x <- signal_samples(x)
  result <- .Call(r_fifc_run, as.vector(x))
  if (!is.null(stats::tsp(x))) {
    result$residual <- stats::ts(result$residual, start = stats::start(x),
                                 frequency = stats::frequency(x))
  }
  structure(result, class = "fif")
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

#' The components of a decomposition as columns
#'
#' One column per component, in the order of the decomposition: `IMF1`
#' (the fastest) to `IMFk`, then `residual`; one row per sample.  Each row
#' adds up to the signal's sample.
#'
#' @param x A decomposition returned by [fif()].
#' @param row.names,optional Passed to [as.data.frame()].
#' @param ... Passed to [as.data.frame()] by `as.data.frame.fif()`; ignored
#'   by `as.matrix.fif()`.
#' @return A numeric matrix, or a data frame, of `length(x$residual)` rows
#'   and `x$nimf + 1` columns.
#' @seealso [fif()]
#' @examples
#' d <- fif(datasets::sunspot.year)
#' m <- as.matrix(d)
#' head(m[, c("IMF1", "IMF2", "residual")])
#' # Rows add up to the signal.
#' all.equal(rowSums(m), as.vector(datasets::sunspot.year))
#' # A data frame, e.g. to join with the time of each sample.
#' head(cbind(year = as.vector(time(datasets::sunspot.year)), as.data.frame(d)))
#' @export
as.matrix.fif <- function(x, ...) {
  components <- cbind(t(x$imfs), as.vector(x$residual))
  colnames(components) <- c(imf_names(x$nimf), "residual")
  components
}

#' @rdname as.matrix.fif
#' @export
as.data.frame.fif <- function(x, row.names = NULL, optional = FALSE, ...) {
  as.data.frame(as.matrix(x), row.names = row.names, optional = optional, ...)
}

imf_names <- function(nimf) {
  if (nimf > 0L) paste0("IMF", seq_len(nimf)) else character(0)
}

# The signal the decomposition came from: its IMFs plus its residual.
reconstructed_signal <- function(x) {
  as.vector(x$residual) + colSums(x$imfs)
}

# Mean period in samples, from the zero crossings: a crossing every half
# period.  NA when the component never changes sign.
mean_period <- function(v) {
  signs <- sign(v)
  signs <- signs[signs != 0]
  crossings <- sum(signs[-1L] != signs[-length(signs)])
  if (crossings == 0L) NA_real_ else 2 * length(v) / crossings
}

#' Summarise a decomposition
#'
#' Prints the length and time base of the signal, the number of IMFs and one
#' line per component (the IMFs from the fastest to the slowest, then the
#' residual) with two columns:
#' \describe{
#'   \item{period}{the component's mean period in samples, twice the number
#'     of samples divided by the number of sign changes: an IMF that crosses
#'     zero 2k times over n samples has period n/k.  For a monthly series
#'     (frequency 12) a period of 12 samples is one year.  `-` when the
#'     component never changes sign, as a residual that carries the signal's
#'     level usually does.}
#'   \item{variance}{the component's share, in percent, of the sum of the
#'     variances of all components.  Each component is centred first, so the
#'     level of the signal (which goes into the residual) does not swamp the
#'     oscillations.  The components are not exactly uncorrelated, so the
#'     shares describe sizes, not a strict split of the signal's variance.}
#' }
#'
#' @param x A decomposition returned by [fif()].
#' @param digits Significant digits of the variance shares.
#' @param ... Ignored.
#' @return `x`, invisibly.
#' @seealso [fif()], [plot.fif()]
#' @examples
#' # Monthly CO2 concentrations: the IMF with a period of 12 samples is
#' # the annual cycle, the residual is the rising trend.
#' print(fif(datasets::co2))
#' @export
print.fif <- function(x, digits = 3L, ...) {
  components <- as.matrix(x)
  n <- nrow(components)
  cat("Fast Iterative Filtering decomposition\n")
  time_base <- stats::tsp(x$residual)
  if (is.null(time_base)) {
    cat(sprintf("  signal: %d samples\n", n))
  } else {
    cat(sprintf("  signal: %d samples, time series from %s to %s, frequency %s\n",
                n, format(time_base[1L]), format(time_base[2L]),
                format(time_base[3L])))
  }
  cat(sprintf("  IMFs:   %d\n", x$nimf))
  share <- variance_share(components)
  periods <- apply(components, 2L, mean_period)
  cat(sprintf("  %-9s %12s %11s\n", "component", "period", "variance"))
  period_text <- ifelse(is.na(periods), "-",
                        formatC(periods, format = "f", digits = 1L))
  share_text <- vapply(signif(share, digits), format, "", scientific = FALSE)
  rows <- sprintf("  %-9s %12s %10s%%", colnames(components), period_text,
                  share_text)
  cat(rows, sep = "\n")
  invisible(x)
}

# Each column's variance as a percentage of the sum of all columns'
# variances; zeros when every column is constant.
variance_share <- function(components) {
  variances <- apply(components, 2L, stats::var)
  if (sum(variances) > 0) 100 * variances / sum(variances) else variances
}

#' Plot a decomposition
#'
#' Draws one panel per component, stacked on a shared time axis: the signal
#' on top (the sum of all components), then the IMFs from the fastest to the
#' slowest, then the residual at the bottom.  Each panel has its own vertical
#' scale, so compare amplitudes by the axis labels, not by the heights of
#' the curves.  A time series is drawn against its time, a plain vector
#' against the sample number.  The graphical parameters are restored
#' afterwards.
#'
#' @param x A decomposition returned by [fif()].
#' @param main The title above the panels.
#' @param col The colour of the curves.
#' @param ... Further graphical parameters for [graphics::plot()], e.g.
#'   `lwd`.
#' @return `x`, invisibly.
#' @seealso [fif()], [print.fif()]
#' @examples
#' plot(fif(datasets::co2), main = "Mauna Loa CO2")
#' plot(fif(datasets::sunspot.year), col = "darkblue")
#' @export
plot.fif <- function(x, main = "FIF decomposition", col = "black", ...) {
  residual <- x$residual
  at <- if (stats::is.ts(residual)) as.vector(stats::time(residual)) else
    seq_along(residual)
  panels <- cbind(signal = reconstructed_signal(x), as.matrix(x))
  old <- graphics::par(mfrow = c(ncol(panels), 1L), mar = c(0.3, 4.5, 0.3, 1),
                       oma = c(3.5, 0, 2.5, 0), mgp = c(3, 0.6, 0), las = 1)
  on.exit(graphics::par(old))
  for (j in seq_len(ncol(panels))) {
    graphics::plot(at, panels[, j], type = "l", col = col, xaxt = "n",
                   xlab = "", ylab = colnames(panels)[j], ...)
    graphics::axis(1L, labels = j == ncol(panels))
  }
  graphics::mtext(if (stats::is.ts(residual)) "time" else "sample", side = 1L,
                  line = 2.2, outer = TRUE, cex = 0.8)
  graphics::mtext(main, side = 3L, line = 0.8, outer = TRUE, font = 2L)
  invisible(x)
}
