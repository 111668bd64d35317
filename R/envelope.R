# Long series drawn as a page can show them.  A curve of a million samples
# across a few thousand pixel columns is, in each column, a vertical stroke
# from its lowest to its highest value joined to its neighbours: the first,
# the lowest, the highest and the last sample of each column draw exactly
# that stroke, and the samples between add nothing.  Every plot of curves
# draws through envelope_indices(), so that its time and memory follow the
# columns, not the samples.

# The positions of the samples of y to draw on `columns` columns of equal
# numbers of consecutive samples: in each, its first, lowest, highest and
# last sample, in their order; every sample when there are no more than
# four per column, where the line is resolved.  Samples are evenly spaced
# on the axes this package draws (a time series, a zoo series' index is
# taken as such), so equal counts are equal widths.
envelope_indices <- function(y, columns = plot_columns()) {
  n <- length(y)
  if (n <= 4L * columns) return(seq_len(n))
  size <- as.integer(ceiling(n / columns))
  starts <- seq.int(1L, n, by = size)
  ends <- c(starts[-1L] - 1L, n)
  extremes <- vapply(seq_along(starts), function(k) {
    column <- y[starts[k]:ends[k]]
    c(which.min(column), which.max(column))
  }, integer(2L))
  first <- pmin(extremes[1L, ], extremes[2L, ])
  second <- pmax(extremes[1L, ], extremes[2L, ])
  picks <- rbind(starts, starts - 1L + first, starts - 1L + second, ends)
  # A column's first sample may be its lowest or highest: each once.
  picks <- as.vector(picks)
  picks[c(TRUE, diff(picks) > 0L)]
}

# The columns a curve across the whole device is reduced to: the device's
# pixels across, and at least 2000 (a page's width at 300 dots per inch),
# so that a vector file or an image scaled up still shows every stroke.
plot_columns <- function() {
  pixels <- if (grDevices::dev.cur() > 1L) grDevices::dev.size("px")[1L] else 0
  as.integer(max(2000, ceiling(pixels)))
}

# The curve of `values` at the times `at` reduced to what a plot draws:
# list(at, value) of the samples envelope_indices() keeps.
curve_envelope <- function(at, values, columns = plot_columns()) {
  kept <- envelope_indices(values, columns)
  list(at = at[kept], value = values[kept])
}

# Component k of x (as component_values()) reduced to what a plot draws.
component_envelope <- function(x, k, at = sample_times(x)) {
  curve_envelope(at, component_values(x, k))
}
