#' Decompose a signal into intrinsic mode functions
#'
#' Fast Iterative Filtering splits a real signal into intrinsic mode
#' functions (IMFs), from the fastest oscillation to the slowest, and a
#' residual: the IMFs and the residual add up to the signal.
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
#' @examples
#' d <- fif(datasets::co2)
#' d
#' plot(d)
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

#' @export
as.matrix.fif <- function(x, ...) {
  components <- cbind(t(x$imfs), as.vector(x$residual))
  colnames(components) <- c(imf_names(x$nimf), "residual")
  components
}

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
  energy <- colSums(components^2)
  share <- if (sum(energy) > 0) 100 * energy / sum(energy) else energy
  periods <- apply(components, 2L, mean_period)
  cat("  mean period in samples (from zero crossings) and share of the",
      "energy (sum of squares) of all components:\n")
  period_text <- ifelse(is.na(periods), "-",
                        formatC(periods, format = "f", digits = 1L))
  share_text <- vapply(signif(share, digits), format, "", scientific = FALSE)
  rows <- sprintf("  %-9s %12s %10s%%", colnames(components), period_text,
                  share_text)
  cat(rows, sep = "\n")
  invisible(x)
}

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
