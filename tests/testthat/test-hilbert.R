# hilbert(): instantaneous amplitude, phase and frequency, and the Hilbert
# spectrum drawn from them.

# A decomposition whose IMFs are given (no filtering).
given_imfs <- function(imfs, x = numeric(nrow(imfs))) {
  ONDO:::new_fif(list(imfs = imfs, residual = x - rowSums(imfs), nimf = ncol(imfs)), x)
}

# The column of h's IMFs with the largest mean amplitude.
strongest <- function(h) which.max(colMeans(h$amplitude))

draws_png <- function(draw) {
  file <- tempfile(fileext = ".png")
  on.exit(unlink(file))
  grDevices::png(file, width = 700, height = 500)
  result <- draw()
  grDevices::dev.off()
  expect_gt(file.size(file), 5000)
  result
}

test_that("the analytic signal has the IMF as its real part and its Hilbert transform as the imaginary one", {
  for (n in c(64L, 75L)) {
    t <- seq_len(n) - 1
    # Whole cycles: the Hilbert transform of a cosine is the sine.
    imfs <- cbind(cos(2 * pi * 5 * t / n), 0.3 * cos(2 * pi * 2 * t / n + 1))
    h <- hilbert(given_imfs(imfs))
    expect_equal(unname(h$amplitude * cos(h$phase)), unname(imfs), tolerance = 1e-12)
    expect_equal(unname(h$amplitude * sin(h$phase)),
                 cbind(sin(2 * pi * 5 * t / n), 0.3 * sin(2 * pi * 2 * t / n + 1)),
                 tolerance = 1e-12)
    expect_equal(unname(h$amplitude[, 2]), rep(0.3, n), tolerance = 1e-12)
    expect_equal(unname(h$frequency[, 1]), rep(5 / n, n), tolerance = 1e-12)
  }
  # Any IMF, whole cycles or not, is the real part.
  set.seed(1)
  noise <- matrix(rnorm(3 * 101), 101)
  h <- hilbert(given_imfs(noise))
  expect_equal(unname(h$amplitude * cos(h$phase)), noise, tolerance = 1e-12)
})

test_that("a tone of period 20 has an instantaneous frequency within 0.5% of 0.05 away from the ends", {
  i <- 0:999
  h <- hilbert(fif(sin(2 * pi * i / 20)))
  k <- strongest(h)
  middle <- 101:900
  expect_lt(max(abs(h$frequency[middle, k] / 0.05 - 1)), 0.005)
  expect_equal(unname(h$amplitude[middle, k]), rep(1, length(middle)), tolerance = 0.05)
  # Unwrapped: the phase grows by 2 pi every 20 samples.
  expect_equal(unname(diff(h$phase[middle, k])), rep(2 * pi / 20, length(middle) - 1),
               tolerance = 0.005)
})

test_that("a linear chirp from 0.04 to 0.06 cycles per sample is followed within 2%", {
  i <- 0:999
  # The chirp is the first IMF; the many small ones after it are left out.
  h <- hilbert(fif(sin(2 * pi * (0.04 * i + 0.01 * i^2 / 999)), max_imfs = 3))
  truth <- 0.04 + 0.02 * i / 999
  middle <- 101:900
  expect_lt(median(abs(h$frequency[middle, strongest(h)] / truth[middle] - 1)), 0.02)
})

test_that("frequencies are per unit of time for a time series or a given sampling rate", {
  x <- sin(2 * pi * (0:119) / 12)
  per_sample <- hilbert(fif(x))
  expect_identical(per_sample$frequency_unit, "cycles per sample")
  expect_identical(per_sample$time, 1:120)
  expect_identical(per_sample$sampling_rate, 1)

  monthly <- hilbert(fif(ts(x, start = c(2001, 1), frequency = 12)))
  expect_identical(monthly$frequency_unit, "cycles per unit of time")
  expect_equal(monthly$frequency, per_sample$frequency * 12)
  expect_equal(monthly$time, as.vector(time(ts(x, start = 2001, frequency = 12))))
  expect_identical(monthly$amplitude, per_sample$amplitude)
  expect_identical(colnames(monthly$frequency), colnames(fif(x)$imfs))

  hertz <- hilbert(fif(x), sampling_rate = 1000)
  expect_equal(hertz$frequency, per_sample$frequency * 1000)
  expect_equal(hertz$time, (0:119) / 1000)
  expect_identical(hertz$frequency_unit, "cycles per unit of time")
  # A time series keeps its own time whatever unit the frequencies are in.
  weekly <- hilbert(fif(ts(x, start = 2001, frequency = 12)), sampling_rate = 52)
  expect_identical(weekly$time, monthly$time)
  expect_equal(weekly$frequency, per_sample$frequency * 52)
  per_month <- hilbert(fif(ts(x, start = 2001, frequency = 12)), sampling_rate = 1)
  expect_identical(per_month$time, monthly$time)
  expect_equal(per_month$frequency, per_sample$frequency)

  for (bad in list(0, -1, c(1, 2), NA_real_, Inf, "12")) {
    expect_error(hilbert(fif(x), sampling_rate = bad), "`sampling_rate` must be one positive")
  }
})

test_that("as.data.frame gives one row per IMF and sample, print one line per IMF", {
  d <- fif(ts(sin(2 * pi * (0:95) / 12) + 0.2 * sin(2 * pi * (0:95) / 5), frequency = 12))
  h <- hilbert(d)
  df <- as.data.frame(h)
  expect_named(df, c("component", "time", "amplitude", "phase", "frequency"))
  expect_identical(levels(df$component), colnames(d$imfs))
  expect_identical(nrow(df), 96L * d$nimf)
  last <- df[df$component == colnames(d$imfs)[d$nimf], ]
  expect_identical(last$frequency, unname(h$frequency[, d$nimf]))
  expect_identical(last$time, h$time)

  out <- capture.output(res <- print(h))
  expect_identical(res, h)
  expect_match(out[1], sprintf("of %d IMFs", d$nimf))
  expect_match(out[2], "96 samples; frequencies in cycles per unit of time \\(12 samples per unit\\)")
  expect_match(out[3], "component +frequency +10% - 90% +period +amplitude")
  expect_length(out, 3L + d$nimf)
  # The annual cycle: 1 cycle per unit of time, a period of 1.
  annual <- grep(sprintf("^  %s ", colnames(d$imfs)[strongest(h)]), out, value = TRUE)
  expect_match(annual, "^  IMF[0-9]+ +1\\.00 +.* 1\\.00 ")

  none <- hilbert(fif(3 + cos(2 * pi * (0:49) / 50)))
  expect_identical(dim(none$amplitude), c(50L, 0L))
  expect_identical(nrow(as.data.frame(none)), 0L)
  expect_match(capture.output(print(none))[1], "of 0 IMFs")
  expect_error(plot(none), "nothing to draw")
})

test_that("the Hilbert spectrum of two tones shows two lines at their frequencies", {
  i <- 0:599
  h <- hilbert(fif(sin(2 * pi * 0.05 * i) + 0.5 * sin(2 * pi * 0.12 * i)))
  s <- draws_png(function() plot(h, frequency_bins = 100))
  expect_identical(dim(s$spectrum), c(400L, 100L))
  # The marginal spectrum peaks at the two tones and nowhere else.
  peaks <- which(diff(sign(diff(c(0, s$marginal, 0)))) < 0)
  top <- peaks[order(s$marginal[peaks], decreasing = TRUE)][1:2]
  expect_equal(sort(s$frequency[top]), c(0.05, 0.12), tolerance = 0.02)
  expect_lt(max(s$marginal[-unlist(lapply(top, function(p) (p - 2):(p + 2)))]),
            0.1 * min(s$marginal[top]))
  # Along time, away from the ends, each time bin holds both lines.
  middle <- 41:360
  line_of <- function(f) which.min(abs(s$frequency - f))
  for (f in c(0.05, 0.12)) {
    near <- line_of(f) + (-1:1)
    expect_true(all(rowSums(s$spectrum[middle, near]) > 0.3), info = f)
  }
})

test_that("plot's options change the spectrum as they say, and bad ones are refused", {
  i <- 0:299
  h <- hilbert(fif(ts(sin(2 * pi * 0.05 * i) + 0.3 * sin(2 * pi * 0.2 * i), frequency = 10)))
  amplitude <- draws_png(function() plot(h, time_bins = 50, frequency_bins = 40))
  expect_identical(dim(amplitude$spectrum), c(50L, 40L))
  # Binning keeps the amplitude within the range: the marginal spectrum adds
  # up to the mean over samples of the amplitudes drawn.
  top <- max(amplitude$frequency) + diff(amplitude$frequency[1:2]) / 2
  drawn <- h$frequency >= 0 & h$frequency <= top
  expect_equal(sum(amplitude$marginal), mean(rowSums(h$amplitude * drawn)))
  energy <- draws_png(function() plot(h, energy = TRUE, time_bins = 50, frequency_bins = 40,
                                      marginal = FALSE))
  expect_equal(sum(energy$marginal), mean(rowSums(h$amplitude^2 * drawn)))
  # In cycles per unit of time: the strong tone at 0.5, the weak one at 2.
  fine <- draws_png(function() plot(h, time_bins = 1000))
  expect_identical(nrow(fine$spectrum), 300L)  # one sample per time bin at most
  expect_equal(fine$time, h$time)
  expect_equal(fine$frequency[which.max(fine$marginal)], 0.5, tolerance = 0.02)

  log_axis <- draws_png(function() plot(h, log_frequency = TRUE, frequency_range = c(0.1, 5),
                                        which = 1:2, zlim = c(0.01, 2), frequency_bins = 50))
  half_bin <- (log10(5) - log10(0.1)) / 100
  expect_equal(range(log10(log_axis$frequency)), c(log10(0.1) + half_bin, log10(5) - half_bin))
  only_first <- draws_png(function() plot(h, which = "IMF1"))
  expect_lte(sum(only_first$marginal), sum(fine$marginal))

  # Unless told, the axis is logarithmic when the amplitude spans more than
  # a decade of frequencies, linear from 0 otherwise.
  evenly_spaced <- function(v) isTRUE(all.equal(diff(v), rep(diff(v)[1L], length(v) - 1L)))
  expect_true(evenly_spaced(fine$frequency))
  expect_equal(fine$frequency[1L], diff(fine$frequency[1:2]) / 2)
  decades <- hilbert(fif(sin(2 * pi * 0.004 * i) + sin(2 * pi * 0.2 * i), boundary = "periodic"))
  spread <- draws_png(function() plot(decades))
  expect_true(evenly_spaced(log10(spread$frequency)))
  expect_false(evenly_spaced(spread$frequency))
  expect_true(evenly_spaced(draws_png(function() plot(decades, log_frequency = FALSE))$frequency))

  expect_error(plot(h, log_frequency = NA), "`log_frequency` must be TRUE or FALSE")
  expect_error(plot(h, which = 99), "no IMF 99")
  expect_error(plot(h, time_bins = 0), "`time_bins` must be one whole number")
  expect_error(plot(h, frequency_bins = NA), "`frequency_bins`")
  expect_error(plot(h, frequency_range = c(1, 0.5)), "`frequency_range` must be two")
  expect_error(plot(h, log_frequency = TRUE, frequency_range = c(0, 1)), "> 0 on a log axis")
  expect_error(plot(h, zlim = c(1, 1)), "`zlim` must be two increasing")
})
