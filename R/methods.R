# Methods of a decomposition: as columns, printed, drawn.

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

#' Merge adjacent IMFs of the same mean period
#'
#' A decomposition can split one oscillation over neighbouring IMFs of the
#' same period: each IMF takes most of what is left at its scale, and the
#' next, with a slightly longer mask, takes most of the rest.  `combine()`
#' adds up every run of adjacent IMFs whose mean periods (see
#' [print.fif()]) differ by at most `tolerance`, relative to the shorter
#' period, so that each oscillation is one IMF.  An IMF that never changes
#' sign has no period and is not merged.  The residual is left as it is, so
#' the parts still add up to the signal.  A merged IMF keeps the mask length
#' and the number of filter iterations of its fastest part.
#'
#' @param x A decomposition returned by [fif()].
#' @param tolerance The largest relative difference of the mean periods of
#'   two adjacent IMFs that are merged: 0.1 merges periods of 10 and 11
#'   samples, not 10 and 12.
#' @return A decomposition like `x` with the merged IMFs.
#' @seealso [fif()], [print.fif()]
#' @examples
#' s <- fif(datasets::sunspot.year)
#' s
#' combine(s)
#' @export
combine <- function(x, tolerance = 0.1) {
  if (!inherits(x, "fif")) {
    stop("`x` must be a decomposition returned by fif(), not ",
         describe_class(x), ".", call. = FALSE)
  }
  if (!is.numeric(tolerance) || length(tolerance) != 1L || is.na(tolerance) ||
      tolerance < 0) {
    stop("`tolerance` must be a single number of at least 0.", call. = FALSE)
  }
  if (x$nimf < 2L) return(x)
  periods <- apply(x$imfs, 1L, mean_period)
  shorter <- pmin(periods[-1L], periods[-x$nimf])
  same <- abs(diff(periods)) <= tolerance * shorter
  group <- cumsum(c(TRUE, is.na(same) | !same))
  imfs <- rowsum(x$imfs, group, reorder = FALSE)
  dimnames(imfs) <- NULL
  x <- keep_imfs(x, which(!duplicated(group)))
  x$imfs <- imfs
  x
}
