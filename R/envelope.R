# Long series drawn as a page can show them.  A curve of a million samples
# across a few thousand pixel columns is, in each column, a vertical stroke
# from its lowest to its highest value: what a page shows of it is its
# envelope, the band between the lowest and the highest value of each
# column, which one polygon draws in the time a few thousand points take.
# Where a column holds only a few samples the line itself is resolved and
# drawn.  Every plot of curves draws through curve_envelope(), whose
# extremes the native library reads from where the samples lie, so that
# its memory follows the columns, not the samples.

# A curve as a plot reads it, in place: the sum of the columns `columns`
# of `values` (a vector, matrix or array, read as columns of the curve's
# samples), plus the vector `extra` unless it is NULL.
curve_source <- function(values, columns = 1L, extra = NULL) {
  list(values = values, columns = as.integer(columns), extra = extra)
}

# The envelope of the n samples of a curve_source() on `columns` columns of
# equal numbers of consecutive samples: list(index, lower, upper,
# resolved), with per column the position of its middle sample and its
# lowest and highest value; or, when no column would hold more than four
# samples, every sample (`resolved`, lower and upper both the samples).
# Samples are evenly spaced on the axes this package draws (a zoo series'
# index is taken as such), so equal counts are equal widths.
envelope <- function(source, n, columns = plot_columns()) {
  resolved <- n <= 4L * columns
  size <- if (resolved) 1L else as.integer(ceiling(n / columns))
  extremes <- .Call(ondo_r$ondo_envelope, source$values, source$columns, source$extra,
                    n, size)
  if (resolved) {
    return(list(index = seq_len(n), lower = extremes[1L, ], upper = extremes[1L, ],
                resolved = TRUE))
  }
  starts <- seq.int(1L, n, by = size)
  ends <- c(starts[-1L] - 1L, n)
  list(index = (starts + ends) %/% 2L, lower = extremes[1L, ], upper = extremes[2L, ],
       resolved = FALSE)
}

# The lowest and the highest value of column k of the matrix `values`, read
# in place.
column_extremes <- function(values, k) {
  as.vector(.Call(ondo_r$ondo_envelope, values, as.integer(k), NULL, NROW(values),
                  NROW(values)))
}

# The columns a curve across the whole device is reduced to: the device's
# pixels across, and at least 2000 (a page's width at 300 dots per inch),
# so that a vector file or an image scaled up still shows every stroke.
plot_columns <- function() {
  pixels <- if (grDevices::dev.cur() > 1L) grDevices::dev.size("px")[1L] else 0
  as.integer(max(2000, ceiling(pixels)))
}

# The curve_source() `source`, at the times `at`, as a plot draws it:
# list(at, lower, upper, resolved) of its envelope().
curve_envelope <- function(at, source, columns = plot_columns()) {
  band <- envelope(source, length(at), columns)
  band$at <- at[band$index]
  band$index <- NULL
  band
}

# Component k of a signal's decomposition x (as component_source()) as a
# plot draws it.
component_envelope <- function(x, k, at = sample_times(x)) {
  curve_envelope(at, component_source(x, k))
}

# Component k of a signal's decomposition x as a curve_source(): IMF k,
# the residual after the last IMF, the signal (their sum) for k = 0.
component_source <- function(x, k) {
  nimf <- imf_count(x)
  if (k > nimf) return(curve_source(x$residual))
  if (k > 0L) return(curve_source(x$imfs, k))
  curve_source(x$imfs, seq_len(nimf), x$residual)
}

# Draws a curve_envelope() into the current plot: the line where it is
# resolved, else the band between its lower and upper values, filled and
# outlined in `col`.
draw_envelope <- function(curve, col, ...) {
  if (curve$resolved) return(graphics::lines(curve$at, curve$lower, col = col, ...))
  graphics::polygon(c(curve$at, rev(curve$at)), c(curve$upper, rev(curve$lower)),
                    col = col, border = col, ...)
}
