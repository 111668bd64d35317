tone_mix <- function(n = 200) {
  i <- seq_len(n) - 1
  sin(2 * pi * i / 7) + 2 * sin(2 * pi * i / 50) + 0.01 * i
}

expect_reconstructs <- function(d, x) {
  total <- rowSums(d$imfs) + as.vector(d$residual)
  expect_lte(max(abs(total - as.vector(x))), 1e-10 * max(abs(x)))
}

test_that("the IMFs and the residual add up to the signal", {
  x <- tone_mix()
  d <- fif(x)
  expect_s3_class(d, "fif")
  expect_named(d, c("imfs", "residual", "nimf", "iterations", "mask_length",
                    "controls"))
  expect_type(d$nimf, "integer")
  expect_gte(d$nimf, 2L)
  expect_equal(dim(d$imfs), c(length(x), d$nimf))
  expect_identical(colnames(d$imfs), paste0("IMF", seq_len(d$nimf)))
  expect_false(is.ts(d$imfs))
  expect_reconstructs(d, x)
})

test_that("the input is left as it was", {
  x <- tone_mix()
  kept <- x + 0
  fif(x)
  expect_identical(x, kept)
})

test_that("the registered routine can be called directly and checks its argument", {
  # Its decomposition is fif()'s with the specified controls, bit for bit:
  # see test-controls.R.
  x <- tone_mix(120)
  r <- .Call(ONDO:::r_fifc_run, x)
  expect_named(r, c("imfs", "residual", "nimf"))
  expect_identical(dim(r$imfs), c(r$nimf, length(x)))  # one row per IMF
  expect_error(.Call(ONDO:::r_fifc_run, 1:10), "x must be a numeric vector",
               fixed = TRUE)
  expect_error(.Call(ONDO:::r_fifc_run, 1), "x too short", fixed = TRUE)
})

test_that("a signal without IMFs comes back whole as the residual", {
  x <- 3 + cos(2 * pi * (0:49) / 50)
  d <- fif(x)
  expect_identical(d$nimf, 0L)
  expect_equal(dim(d$imfs), c(50L, 0L))
  expect_identical(as.vector(d$residual), x)
})

test_that("integer and logical signals are decomposed as doubles", {
  x <- as.integer(round(10 * tone_mix(100)))
  expect_equal(fif(x)$imfs, fif(as.double(x))$imfs)
  flips <- rep(c(TRUE, FALSE, FALSE, TRUE, TRUE), 8)
  expect_equal(fif(flips)$imfs, fif(as.double(flips))$imfs)
})

test_that("unusable signals are refused with a message saying what to do", {
  expect_error(fif(c(1, NA, 3, 4)), "`x` must not contain NA.*position 2.*remove")
  expect_error(fif(c(1, 2, Inf)), "`x` must not contain NA, NaN or infinite")
  expect_error(fif(c(NaN, 2, 3)), "first at position 1")
  expect_error(fif(letters), "`x` must be a numeric vector or a time series")
  expect_error(fif(list(1, 2, 3)), "none of the 3 signals of `x`")
  expect_error(fif(factor(1:5)), "not an object of class \"factor\"")
  expect_error(fif(NULL), "not NULL")
  expect_error(fif(1 + 2i), "`x` must be a numeric vector")
  expect_error(fif(5), "`x` must have at least 2 samples; it has 1")
  expect_error(fif(numeric(0)), "it has 0")
  expect_error(fif(array(1:24 + 0.5, c(2, 3, 4))),
               "dimensions 2 x 3 x 4; give a set of signals as the columns")
})

test_that("a single-column matrix is read as its column", {
  x <- tone_mix(100)
  expect_identical(fif(matrix(x))$imfs, fif(x)$imfs)
})

test_that("a time series keeps its time base", {
  x <- ts(tone_mix(120), start = c(2001, 4), frequency = 12)
  d <- fif(x)
  expect_true(is.ts(d$residual))
  expect_identical(tsp(d$residual), tsp(x))
  expect_s3_class(d$imfs, "mts")
  expect_identical(tsp(d$imfs), tsp(x))
  expect_identical(colnames(d$imfs), paste0("IMF", seq_len(d$nimf)))
  expect_reconstructs(d, x)

  # A single IMF is a one-column ts, none a ts of no column.
  one <- ONDO:::new_fif(list(imfs = matrix(sin(1:120)), residual = numeric(120),
                             nimf = 1L), x)
  expect_identical(class(one$imfs), "ts")
  expect_identical(dim(one$imfs), c(120L, 1L))
  none <- fif(ts(3 + cos(2 * pi * (0:49) / 50), frequency = 4))
  expect_identical(dim(none$imfs), c(50L, 0L))
  expect_identical(tsp(none$imfs), tsp(none$residual))
})

test_that("as.matrix and as.data.frame give one column per component", {
  x <- tone_mix()
  d <- fif(x)
  m <- as.matrix(d)
  expect_equal(dim(m), c(length(x), d$nimf + 1L))
  expect_identical(colnames(m), c(paste0("IMF", seq_len(d$nimf)), "residual"))
  expect_identical(m[, "IMF1"], d$imfs[, 1])
  expect_identical(m[, "residual"], as.vector(d$residual))
  df <- as.data.frame(d)
  expect_s3_class(df, "data.frame")
  expect_identical(names(df), c("time", colnames(m)))
  expect_identical(df$time, seq_along(x))
  expect_identical(as.matrix(df[-1L]), m)
  long <- as.data.frame(d, long = TRUE)
  expect_named(long, c("component", "time", "value"))
  expect_identical(levels(long$component), colnames(m))
  expect_identical(long$value, as.vector(m))
  expect_identical(long$time, rep(seq_along(x), ncol(m)))

  none <- as.matrix(fif(3 + cos(2 * pi * (0:49) / 50)))
  expect_identical(colnames(none), "residual")
})

variance_shares <- function(printed) {
  lines <- printed[-(1:4)]
  as.numeric(sub("%", "", vapply(strsplit(trimws(lines), " +"),
                                 function(f) f[3], "")))
}

test_that("print summarises every component on one line", {
  # The specified decomposition, whose first IMF is the fast tone.
  specified_fif <- function(x) {
    fif(x, tolerance = 0.001, growth_factor = 1.1, boundary = "periodic")
  }
  d <- specified_fif(tone_mix())
  out <- capture.output(res <- print(d))
  expect_identical(res, d)
  expect_match(out[1], "Fast Iterative Filtering decomposition")
  expect_match(out[2], "signal: 200 samples")
  expect_match(out[3], sprintf("IMFs: +%d", d$nimf))
  lines <- out[-(1:4)]
  expect_length(lines, d$nimf + 1L)
  expect_match(lines, "^ +(IMF[0-9]+|residual) +([0-9.]+|-) +[0-9.]+%$")
  # The fast tone (period 7) is the first IMF.
  period1 <- as.numeric(strsplit(trimws(lines[1]), " +")[[1]][2])
  expect_gt(period1, 6)
  expect_lt(period1, 8)
  expect_equal(sum(variance_shares(out)), 100, tolerance = 0.01)

  # Shares are of variance: the signal's level, which goes into the
  # residual, leaves them unchanged.
  x <- tone_mix()
  expect_equal(variance_shares(capture.output(specified_fif(x + 1000))),
               variance_shares(capture.output(specified_fif(x))), tolerance = 1e-3)

  ts_out <- capture.output(fif(ts(tone_mix(), frequency = 4, start = 1990)))
  expect_match(ts_out[2], "time series from 1990 to 2039.75, frequency 4")
})

test_that("plot draws the signal, every IMF and the residual", {
  x <- ts(tone_mix(), frequency = 12, start = 2000)
  d <- fif(x)
  calls <- drawn_calls(expect_identical(plot(d, per_page = 20), d))
  curves <- drawn(calls, "C_plotXY")
  expected <- cbind(signal = as.vector(x), unclass(d$imfs), residual = as.vector(d$residual))
  expect_length(curves, ncol(expected))
  for (j in seq_along(curves)) {
    expect_equal(curves[[j]]$y, unname(expected[, j]), tolerance = 1e-12,
                 info = colnames(expected)[j])
    expect_identical(curves[[j]]$x, as.vector(time(x)))
  }
  expect_identical(drawn_texts(calls, "C_mtext"),
                   c(colnames(expected), "time", "FIF decomposition"))

  grDevices::pdf(NULL)
  plot(fif(3 + cos(2 * pi * (0:49) / 50)))
  expect_identical(graphics::par("mfrow"), c(1L, 1L))  # restored
  grDevices::dev.off()
})

test_that("an image file gets every panel on one page, or the pages asked for", {
  d <- fif(datasets::sunspot.year, boundary = "periodic")
  expect_gt(d$nimf + 2L, 8L)  # more than fit a 7-inch page
  pages_drawn <- function(...) {
    dir <- tempfile()
    dir.create(dir)
    on.exit(unlink(dir, recursive = TRUE))
    grDevices::png(file.path(dir, "page%d.png"), width = 500, height = 900)
    plot(d, ...)
    grDevices::dev.off()
    length(list.files(dir))
  }
  expect_identical(pages_drawn(), 1L)
  expect_identical(pages_drawn(per_page = 4), as.integer(ceiling((d$nimf + 2) / 4)))
})

test_that("a time series keeps its time base in every part, and window() and time() work on them", {
  d <- fif(datasets::co2)
  for (part in list(d$imfs, d$residual, d[2]$imfs, combine(d)$imfs)) {
    expect_identical(tsp(part), tsp(datasets::co2))
  }
  expect_identical(time(d$residual), time(datasets::co2))
  expect_identical(as.data.frame(d)$time, as.vector(time(datasets::co2)))
  expect_identical(hilbert(d)$time, as.vector(time(datasets::co2)))
  seventies <- function(x) window(x, start = 1970, end = c(1979, 12))
  expect_equal(rowSums(seventies(d$imfs)) + seventies(d$residual),
               seventies(datasets::co2), tolerance = 1e-12)
  expect_identical(time(seventies(d$imfs)), time(seventies(datasets::co2)))
})

test_that("a zoo series is decomposed as its values, its index kept in the result", {
  skip_if_not_installed("zoo")
  x <- as.vector(datasets::co2)
  days <- seq(as.Date("1959-01-01"), by = "month", length.out = length(x))
  z <- zoo::zoo(x, days)
  d <- fif(z)
  plain <- fif(x)
  expect_identical(unname(zoo::coredata(d$imfs)), unname(plain$imfs))
  expect_identical(as.vector(zoo::coredata(d$residual)), plain$residual)
  expect_identical(zoo::index(d$imfs), days)
  expect_identical(zoo::index(d$residual), days)
  expect_identical(zoo::index(d[2:3]$imfs), days)
  expect_identical(as.data.frame(d)$time, days)
  expect_identical(hilbert(d)$time, days)
  expect_s3_class(zoo::index(combine(d)$imfs), "Date")
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off())
  expect_identical(plot(d), d)
  expect_s3_class(plot(hilbert(d))$time, "Date")

  set <- fif(merge(a = z, b = 2 * z))
  expect_identical(unclass(set$a), unclass(d))
})
