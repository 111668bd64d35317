forget_nulls <- function() rm(list = ls(ONDO:::null_cache), envir = ONDO:::null_cache)

quiet_test <- function(d, ...) significance(d, progress = FALSE, ...)

test_that("on noise of the model about 1 - level of the IMFs are significant, and not on other noise", {
  skip_if_under_valgrind()
  forget_nulls()
  set.seed(20261218)
  n <- 512L
  white <- fif(matrix(rnorm(n * 60L), n), progress = FALSE)
  tests <- lapply(white, function(d) quiet_test(d, surrogates = 100L)$imfs)
  calls <- unlist(lapply(tests, `[[`, "significant"))
  # A null read at other periods, or with energies on another scale, calls
  # far more or far fewer.
  expect_gt(mean(calls), 0.01)
  expect_lt(mean(calls), 0.10)
  # At every IMF number the p-values spread over (0, 1) about 0.5: a null
  # that mixes the bands of neighbouring numbers pushes some to one side.
  for (k in 1:5) {
    p <- vapply(tests, function(t) t$p_value[k], 1)
    expect_gt(mean(p), 0.35, label = paste("mean p-value of IMF", k))
    expect_lt(mean(p), 0.65, label = paste("mean p-value of IMF", k))
    expect_gt(mean(vapply(tests, function(t) t$compared[k], "") == "IMF number"), 0.9)
  }

  red <- fif(vapply(1:20, function(i) as.vector(arima.sim(list(ar = 0.7), n)), numeric(n)),
             progress = FALSE)
  as_white <- unlist(lapply(red, function(d) quiet_test(d, surrogates = 100L)$imfs$significant))
  expect_gt(mean(as_white), 0.5)
  as_red <- lapply(red, function(d) quiet_test(d, noise = "red", surrogates = 100L)$imfs)
  expect_lt(mean(unlist(lapply(as_red, `[[`, "significant"))), 0.15)
  # The first IMF's energy is all but fixed by the fitted coefficient: read
  # beside surrogates of the signal's own lag-one autocorrelation its
  # p-values spread as any IMF's; read as if the model were given, they
  # crowd into the middle and it is never significant.
  first <- vapply(as_red, function(t) t$p_value[1L], 1)
  expect_gt(stats::sd(first), 0.18)
})

test_that("a tone well above white noise is significant in the IMF that carries it", {
  skip_if_under_valgrind()
  set.seed(3)
  t <- 1:1024
  tone <- sin(2 * pi * t / 40)
  d <- fif(tone + rnorm(1024, sd = 0.7), progress = FALSE)
  s <- quiet_test(d, surrogates = 100L)
  carrier <- which.max(abs(crossprod(as.matrix(d$imfs), tone)))
  expect_true(s$imfs$significant[carrier])
  expect_lt(s$imfs$p_value[carrier], 0.02)
  expect_gt(s$imfs$energy[carrier], s$imfs$upper[carrier])
  expect_equal(s$imfs$period[carrier], 40, tolerance = 0.1)
  expect_identical(s$method, "surrogates")
})

test_that("white noise's analytic band agrees with its surrogates and tests the IMFs it holds for", {
  skip_if_under_valgrind()
  forget_nulls()
  set.seed(11)
  n <- 2048L
  noise <- fif(matrix(rnorm(n * 30L), n), progress = FALSE)
  analytic <- lapply(noise, function(d) quiet_test(d, surrogates = 0)$imfs)
  tested <- unlist(lapply(analytic, function(t) !is.na(t$p_value)))
  calls <- unlist(lapply(analytic, `[[`, "significant"))
  expect_gt(mean(tested), 0.4)
  expect_lt(mean(calls[tested]), 0.12)
  # Only the IMFs within the periods the law holds for are tested.
  periods <- unlist(lapply(analytic, `[[`, "period"))
  expect_true(all(tested == (periods >= 10 & periods <= n / 8)))
  # The band where it holds is the surrogates' to within their spread.
  by_surrogates <- quiet_test(noise[[1L]], surrogates = 100L)$imfs
  held <- !is.na(analytic[[1L]]$expected)
  expect_equal(analytic[[1L]]$expected[held], by_surrogates$expected[held], tolerance = 0.15)
  expect_equal(analytic[[1L]]$upper[held], by_surrogates$upper[held], tolerance = 0.15)

  t <- seq_len(n)
  tone <- sin(2 * pi * t / 40)
  d <- fif(tone + rnorm(n, sd = 1.5), progress = FALSE)
  s <- quiet_test(d, surrogates = 0)
  expect_identical(c(s$method, s$surrogates), c("analytic", "0"))
  carrier <- which.max(abs(crossprod(as.matrix(d$imfs), tone)))
  expect_true(s$imfs$significant[carrier])
  expect_identical(s$imfs$compared[carrier], "analytic band")
  expect_true(is.na(s$imfs$p_value[1L]))
  expect_output(print(s), "analytic band \\(energy x period = variance\\), IMFs of periods 10.0 to 256")
  expect_identical(denoise(d, s), denoise(d, surrogates = 0))
})

test_that("the red model fits the AR(1) coefficient and the fgn model the Hurst exponent", {
  skip_if_under_valgrind()
  set.seed(7)
  x <- as.vector(arima.sim(list(ar = 0.7), 4096))
  expect_equal(ONDO:::fitted_ar1(x), 0.7, tolerance = 0.05)
  # Rounded to two significant digits of 1 - coefficient.
  expect_identical(ONDO:::fitted_ar1(x), 1 - signif(1 - ONDO:::fitted_ar1(x), 2))
  expect_identical(ONDO:::fitted_ar1(c(1, -1, 1, -1, 1)), -0.8)

  # The generators: AR(1) and fractional Gaussian noise have the lag-one
  # autocorrelations of their models.
  lag1 <- function(m) mean(apply(m, 2L, function(v) stats::acf(v, 1, plot = FALSE)$acf[2L]))
  expect_equal(lag1(ONDO:::red_noise(2000, 20, 0.5)), 0.5, tolerance = 0.05)
  # (The sample autocorrelation of long-memory noise runs a little low.)
  expect_equal(lag1(ONDO:::fractional_noise(2000, 20, 0.8)), 2^(2 * 0.8 - 1) - 1,
               tolerance = 0.1)
  hurst <- vapply(c(0.3, 0.7), function(h) {
    ONDO:::filter_bank_hurst(fif(ONDO:::fractional_noise(4096, 1, h)[, 1], progress = FALSE))
  }, 1)
  expect_equal(hurst, c(0.3, 0.7), tolerance = 0.15)

  d <- fif(x, progress = FALSE)
  forget_nulls()
  s <- quiet_test(d, noise = "red", surrogates = 20L)
  expect_identical(s$noise$model, "red")
  expect_true(s$noise$fitted)
  expect_identical(s$noise$parameter, ONDO:::fitted_ar1(rowSums(d$imfs)))
  given <- quiet_test(d, noise = "fgn", hurst = 0.6, surrogates = 20L)
  expect_identical(given$noise[c("parameter", "fitted")], list(parameter = 0.6, fitted = FALSE))
})

test_that("the null is kept for a length, model and controls, and topped up", {
  forget_nulls()
  set.seed(1)
  d <- fif(rnorm(300), progress = FALSE)
  first <- quiet_test(d, surrogates = 20L)
  expect_identical(c(first$surrogates, first$reused), c(20L, 0L))
  again <- quiet_test(fif(rnorm(300), progress = FALSE), surrogates = 20L)
  expect_identical(c(again$surrogates, again$reused), c(20L, 20L))
  expect_identical(again$null$period, first$null$period)
  expect_equal(again$null$energy / again$variance, first$null$energy / first$variance)
  more <- quiet_test(d, surrogates = 30L)
  expect_identical(c(more$surrogates, more$reused), c(30L, 20L))
  # Other controls, another model or another length: a null of its own.
  expect_identical(quiet_test(fif(rnorm(300), boundary = "periodic", progress = FALSE),
                              surrogates = 20L)$reused, 0L)
  expect_identical(quiet_test(d, noise = "fgn", hurst = 0.5, surrogates = 20L)$reused, 0L)
  expect_identical(quiet_test(fif(rnorm(301), progress = FALSE), surrogates = 20L)$reused, 0L)
  expect_identical(quiet_test(d, surrogates = 20L, cache = FALSE)$reused, 0L)
  expect_output(print(more), "30 surrogates \\(20 kept from earlier in this session\\)")
})

test_that("significance() and denoise() refuse what they cannot test", {
  d <- fif(rnorm(200), progress = FALSE)
  cases <- list(
    list(quote(significance(d, noise = "pink")), "`noise` must be one of \"white\", \"red\", \"fgn\""),
    list(quote(significance(d, level = 1)), "`level` must be a single number between 0 and 1"),
    list(quote(significance(d, surrogates = 5)), "`surrogates` must be a whole number from 20"),
    list(quote(significance(d, noise = "red", surrogates = 0)), "the red model has none"),
    list(quote(significance(d, noise = "red", ar1 = 1)), "`ar1` must be a single number between -1 and 1"),
    list(quote(significance(d, noise = "fgn", hurst = 0)), "`hurst` must be a single number between 0 and 1"),
    list(quote(significance(d, colour = "red")), "has no argument `colour`"),
    list(quote(significance(rnorm(10))), "not an object of class \"numeric\""),
    list(quote(significance(fif(rep(1, 50), progress = FALSE))), "no IMFs to test"),
    list(quote(significance(fif(sin(1:60), max_imfs = 2, progress = FALSE), noise = "fgn")),
         "needs at least 4 IMFs"),
    list(quote(significance(fif2d(volcano, progress = FALSE))), "an image's IMFs"),
    list(quote(denoise(d, test = significance(fif(rnorm(201), progress = FALSE),
                                              surrogates = 20, progress = FALSE))),
         "must be the result of significance\\(\\) of `x`"),
    list(quote(denoise(d, trend = NA)), "`trend` must be TRUE or FALSE"),
    list(quote(denoise(1:10)), "takes a decomposition"))
  for (case in cases) expect_error(eval(case[[1L]]), case[[2L]], info = deparse(case[[1L]]))
})

test_that("denoise() adds up the significant IMFs, the trend when asked, and records its choices", {
  set.seed(5)
  t <- 1:600
  x <- stats::ts(sin(2 * pi * t / 30) + t / 100 + rnorm(600, sd = 0.5), frequency = 12)
  d <- fif(x, progress = FALSE)
  s <- quiet_test(d, surrogates = 40L)
  kept <- s$imfs$significant
  expect_true(any(kept))
  y <- denoise(d, s)
  expect_equal(as.vector(y), unname(rowSums(as.matrix(d$imfs)[, kept, drop = FALSE])))
  expect_identical(stats::tsp(y), stats::tsp(x))
  expect_identical(attr(y, "imfs"), s$imfs$component[kept])
  expect_identical(attr(y, "level"), 0.95)
  expect_identical(attr(y, "noise")$model, "white")
  with_trend <- denoise(d, s, trend = TRUE)
  expect_equal(as.vector(with_trend), as.vector(y) + as.vector(d$residual))
  expect_true(attr(with_trend, "trend"))

  set_of_two <- fif(cbind(a = rnorm(300), b = sin(1:300 / 4) + rnorm(300, sd = 0.3)),
                    progress = FALSE)
  tests <- quiet_test(set_of_two, surrogates = 20L)
  expect_s3_class(tests, "fif_significance_set")
  expect_identical(names(denoise(set_of_two, tests)), c("a", "b"))
  expect_output(print(tests), "IMFs \\(level 0.95\\) of 2 signals")

  # A joint record: each channel against its own model, the surrogates
  # decomposed jointly; denoised, a matrix of channels.
  record <- cbind(noise = rnorm(300), tone = sin(2 * pi * (1:300) / 12) + rnorm(300, sd = 0.3))
  joint <- fif(record, joint = TRUE, progress = FALSE)
  by_channel <- quiet_test(joint, noise = "red", surrogates = 20L)
  expect_s3_class(by_channel, "fif_significance_set")
  expect_identical(names(by_channel), c("noise", "tone"))
  expect_identical(by_channel$tone$noise$parameter,
                   ONDO:::fitted_ar1(rowSums(joint$imfs[, , "tone"])))
  expect_true(any(by_channel$tone$imfs$significant))
  cleaned <- denoise(joint, by_channel, trend = TRUE)
  expect_identical(dim(cleaned), dim(record))
  kept <- by_channel$tone$imfs$significant
  expect_equal(cleaned[, "tone"], unname(rowSums(joint$imfs[, kept, "tone", drop = FALSE]) +
                                           joint$residual[, "tone"]))
  expect_identical(attr(cleaned, "imfs")$tone, by_channel$tone$imfs$component[kept])
})

test_that("the test prints per IMF and draws the energy-period plane", {
  set.seed(2)
  s <- quiet_test(fif(sin(2 * pi * (1:800) / 25) + rnorm(800, sd = 0.5), progress = FALSE),
                  surrogates = 30L)
  printed <- capture.output(print(s))
  expect_match(printed[1L], "against white noise, level 0.95")
  expect_length(grep("^  IMF", printed), nrow(s$imfs))
  expect_identical(sum(grepl("\\*$", printed)), sum(s$imfs$significant))

  calls <- drawn_calls(plot(s), height = 6)
  labels <- drawn_texts(calls, "C_text")
  finite <- is.finite(s$imfs$period)
  expect_identical(labels[seq_len(sum(finite))], sub("IMF", "", s$imfs$component[finite]))
  skip_if_not_installed("ggplot2")
  p <- ggplot2::autoplot(s)
  expect_s3_class(p, "ggplot")
  expect_silent(ggplot2::ggplot_build(p))
})
