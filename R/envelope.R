# Long series drawn as a page can show them.  A curve of a million samples
# across a few thousand pixel columns is, in each column, a vertical stroke
# from its lowest to its highest value: what a page shows of it is its
# envelope, the band between the lowest and the highest value of each
# column, which one polygon draws in the time a few thousand points take.
# Where a column holds only a few samples the line itself is resolved and
# drawn.  Every plot of curves draws through curve_envelope(), reading the
# samples a column at a time from where they lie, so that its time and
# memory follow the columns, not the samples.

# The envelope of the n samples that read(rows) gives (the values at the
# positions `rows`) on `columns` columns of equal numbers of consecutive
# samples: list(index, lower, upper, resolved), with per column the
# position of its middle sample and its lowest and highest value; or, when
# no column would hold more than four samples, every sample (`resolved`,
# lower and upper both the samples).  Samples are evenly spaced on the axes
# this package draws (a zoo series' index is taken as such), so equal
# counts are equal widths.
envelope <- function(read, n, columns = plot_columns()) {
  if (n <= 4L * columns) {
    y <- read(seq_len(n))
    return(list(index = seq_len(n), lower = y, upper = y, resolved = TRUE))
  }
  size <- as.integer(ceiling(n / columns))
  starts <- seq.int(1L, n, by = size)
  ends <- c(starts[-1L] - 1L, n)
  extremes <- vapply(seq_along(starts), function(k) {
    column <- read(starts[k]:ends[k])
    c(min(column), max(column))
  }, numeric(2L))
  list(index = (starts + ends) %/% 2L, lower = extremes[1L, ], upper = extremes[2L, ],
       resolved = FALSE)
}

# The columns a curve across the whole device is reduced to: the device's
# pixels across, and at least 2000 (a page's width at 300 dots per inch),
# so that a vector file or an image scaled up still shows every stroke.
plot_columns <- function() {
  pixels <- if (grDevices::dev.cur() > 1L) grDevices::dev.size("px")[1L] else 0
  as.integer(max(2000, ceiling(pixels)))
}

# The curve whose samples read(rows) gives, at the times `at`, as a plot
# draws it: list(at, lower, upper, resolved) of its envelope().
curve_envelope <- function(at, read, columns = plot_columns()) {
  band <- envelope(read, length(at), columns)
  band$at <- at[band$index]
  band$index <- NULL
  band
}

# Component k of a signal's decomposition x (as component_reader()) as a
# plot draws it.
component_envelope <- function(x, k, at = sample_times(x)) {
  curve_envelope(at, component_reader(x, k))
}

# A function of `rows` that reads component k of a signal's decomposition
# x at those samples only: IMF k, the residual after the last IMF, the
# signal (their sum) for k = 0.
component_reader <- function(x, k) {
  imfs <- x$imfs
  residual <- x$residual
  nimf <- imf_count(x)
  if (k > nimf) return(function(rows) .subset(residual, rows))
  if (k > 0L) return(function(rows) .subset(imfs, rows, k))
  function(rows) .subset(residual, rows) + rowSums(.subset(imfs, rows, seq_len(nimf), drop = FALSE))
}

# Draws a curve_envelope() into the current plot: the line where it is
# resolved, else the band between its lower and upper values, filled and
# outlined in `col`.
draw_envelope <- function(curve, col, ...) {
  if (curve$resolved) return(graphics::lines(curve$at, curve$lower, col = col, ...))
  graphics::polygon(c(curve$at, rev(curve$at)), c(curve$upper, rev(curve$lower)),
                    col = col, border = col, ...)
}
