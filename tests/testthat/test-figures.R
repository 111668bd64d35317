# The defaults that make the figures fit for a page: images as image()
# draws them with a colour bar, channels in colours that stay apart on
# white, Hilbert spectra whose weak IMFs show and whose axes speak the
# series' units in plain numbers.

# The calls of `calls` to the graphics routine `name`, their arguments.
calls_to <- function(calls, name) {
  lapply(Filter(function(call) identical(call$name, name), calls), `[[`, "args")
}

# WCAG's contrast ratio of a colour against white.
contrast_on_white <- function(colour) {
  channel <- grDevices::col2rgb(colour)[, 1L] / 255
  linear <- ifelse(channel <= 0.03928, channel / 12.92, ((channel + 0.055) / 1.055)^2.4)
  1.05 / (sum(c(0.2126, 0.7152, 0.0722) * linear) + 0.05)
}

test_that("an image's parts are drawn as image() draws them, each with its colour bar", {
  z <- outer(1:30, 1:20, function(i, j) sin(i * 2) + cos(j * 2) + (i + j) / 10)
  d <- fif2d(z, progress = FALSE)
  calls <- drawn_calls(plot(d, which = 1, residual = FALSE))
  rasters <- calls_to(calls, "C_raster")
  expect_length(rasters, 2L)
  # Row i at x = i, column j at y = j: the raster's top row is column 20,
  # its left column row 1.
  picture <- as.matrix(rasters[[1L]][[1L]])
  expect_identical(dim(picture), c(20L, 30L))
  expect_identical(unlist(rasters[[1L]][2:5]), c(0.5, 0.5, 30.5, 20.5))
  colours <- grDevices::hcl.colors(64, "viridis")
  colour_of <- function(v) colours[findInterval(v, seq(min(z), max(z), length.out = 65),
                                                rightmost.closed = TRUE)]
  expect_identical(picture[1L, 1L], colour_of(z[1L, 20L]))
  expect_identical(picture[20L, 30L], colour_of(z[30L, 1L]))
  # One colour bar per panel, labelled within its panel's range.
  bars <- calls_to(calls, "C_axis")
  expect_length(bars, 2L)
  labels <- as.numeric(bars[[1L]][[3L]])
  expect_true(all(labels >= min(z) & labels <= max(z)))
})

test_that("a joint plot's channels keep their colours apart on white, overlaid or apart", {
  d <- fif(datasets::EuStockMarkets[1:300, ], joint = TRUE, progress = FALSE)
  colours <- ONDO:::channel_colours(4L)
  expect_false(any(toupper(colours) == "#F0E442"))  # no yellow
  expect_true(all(vapply(colours, contrast_on_white, 0) > 2.5))
  expect_length(unique(ONDO:::channel_colours(7L)), 7L)

  overlaid <- drawn_calls(plot(d, which = 2:3))
  legend <- calls_to(overlaid, "C_text")
  expect_identical(unlist(lapply(legend, `[[`, 2L)), colnames(datasets::EuStockMarkets))
  apart <- drawn_calls(plot(d, which = 2:3, overlay = FALSE))
  curves <- calls_to(apart, "C_plotXY")
  expect_length(curves, 8L)  # a panel per channel and IMF, one curve each
  expect_identical(setdiff(unlist(drawn(apart, "C_mtext")), c("IMF2", "IMF3"))[1:4],
                   colnames(datasets::EuStockMarkets))
  expect_error(plot(d, overlay = NA), "`overlay` must be TRUE or FALSE")
})

test_that("the Hilbert spectrum shows weak IMFs and speaks the series' units plainly", {
  # The bottom of a log scale reaches a thousandth of the top, or the
  # weakest cell; a linear scale starts at 0.
  cells <- c(0, 1e-5, 0.004, 0.5, 1, 1)
  expect_equal(ONDO:::colour_scale_limits(cells, FALSE), c(0, 1))
  expect_equal(ONDO:::colour_scale_limits(cells, TRUE), c(0.001, 1))
  expect_equal(ONDO:::colour_scale_limits(c(0.3, 1), TRUE), c(0.3, 1))

  # A monthly series: cycles per year, with plain labels on every axis.
  i <- 0:239
  monthly <- ts(sin(2 * pi * i / 12) + 0.02 * sin(2 * pi * i / 3), frequency = 12)
  h <- hilbert(fif(monthly, progress = FALSE))
  calls <- drawn_calls(plot(h))
  expect_true("frequency (cycles per year)" %in% drawn_texts(calls, "C_mtext"))
  axes <- calls_to(calls, "C_axis")
  labels <- unlist(lapply(axes, `[[`, 3L))
  expect_false(any(grepl("e[-+]", labels)))
  # The colour key, the last axis, is in amplitudes on a log scale, down to
  # the weak tone.
  key <- as.numeric(axes[[length(axes)]][[3L]])
  weak <- stats::median(h$amplitude[, "IMF1"])
  expect_lt(weak, 0.05)
  expect_lt(min(key), weak)
  expect_equal(axes[[length(axes)]][[2L]], log10(key))
  expect_identical(ONDO:::shown_frequency_unit(hilbert(fif(monthly), sampling_rate = 12)),
                   "cycles per year")
  expect_identical(ONDO:::shown_frequency_unit(hilbert(fif(as.vector(monthly)))),
                   "cycles per sample")
  expect_identical(ONDO:::shown_frequency_unit(hilbert(fif(ts(as.vector(monthly),
                                                              frequency = 7)))),
                   "cycles per unit of time")
  expect_error(plot(h, zlim = c(0, 1)), "above 0 on a log amplitude scale")
  expect_no_error(drawn_calls(plot(h, zlim = c(0, 1), log_amplitude = FALSE)))
})

test_that("a steady tone between two frequency bins is an even line, not a dashed one", {
  i <- 0:599
  h <- hilbert(fif(sin(2 * pi * 0.05 * i)))
  # 0.05 is the edge of two bins of 0.04 to 0.06 in 50.
  s <- {
    grDevices::pdf(NULL)
    on.exit(grDevices::dev.off())
    plot(h, frequency_range = c(0.04, 0.06), frequency_bins = 50, time_bins = 600)
  }
  middle <- 51:550
  rows <- which(abs(s$frequency - 0.05) < 0.0005)
  expect_length(rows, 2L)
  # Every sample's amplitude lands in the two bins, shared between them.
  expect_equal(rowSums(s$spectrum[middle, rows]), rep(1, length(middle)), tolerance = 0.01)
  expect_true(all(s$spectrum[middle, rows] > 0.2))
})
