# The treatments of the ends: whatever each does to the signal, the result
# describes the record itself, adds up to it and keeps its time base.

boundary_fixture <- function(n = 61) {
  i <- seq_len(n) - 1
  sin(2 * pi * i / 9.3) + 0.5 * sin(2 * pi * i / 31) + 0.05 * i + 2
}

test_that("every treatment gives IMFs and a residual of the record that add up to it", {
  x <- boundary_fixture()
  for (boundary in ONDO:::boundary_treatments) {
    d <- fif(x, boundary = boundary, engine = "exact")
    expect_equal(dim(d$imfs), c(length(x), d$nimf), info = boundary)
    expect_length(d$residual, length(x))
    expect_lte(max(abs(rowSums(as.matrix(d)) - x)), 1e-12 * max(abs(x)))
  }
})

test_that("every treatment keeps a time series' time base", {
  x <- ts(boundary_fixture(50), start = c(1990, 3), frequency = 12)
  for (boundary in ONDO:::boundary_treatments) {
    d <- fif(x, boundary = boundary)
    expect_identical(tsp(d$residual), tsp(x), info = boundary)
    expect_identical(tsp(d$imfs), tsp(x), info = boundary)
    expect_lte(max(abs(rowSums(as.matrix(d)) - x)), 1e-12 * max(abs(x)))
  }
})

test_that("the default is the first treatment listed", {
  x <- boundary_fixture()
  expect_identical(fif(x), fif(x, boundary = ONDO:::boundary_treatments[1L]))
  # fif()'s usage lists the choices themselves.
  expect_identical(eval(formals(fif)$boundary), ONDO:::boundary_treatments)
})

test_that("a signal that is all trend goes whole to the residual", {
  i <- 0:39
  cases <- list(ends = 3 - 0.25 * i, linear = 3 - 0.25 * i,
                quadratic = 1 + 0.1 * i - 0.01 * i^2, odd = 5 + 2 * i,
                predict = 2 * i)
  for (boundary in names(cases)) {
    x <- cases[[boundary]]
    d <- fif(x, boundary = boundary)
    expect_identical(d$nimf, 0L, info = boundary)
    expect_equal(as.vector(d$residual), x, info = boundary)
  }
})

test_that("reflections continue the record smoothly past both ends", {
  x <- c(1, 4, 2, 8, 5, 7)
  mirror <- ONDO:::reflect_ends(x, odd = FALSE, taper = FALSE)
  expect_identical(mirror$signal, c(2, 4, x, 5, 8))
  expect_identical(mirror$signal[mirror$first - 1L + seq_along(x)], x)
  odd <- ONDO:::reflect_ends(x, odd = TRUE, taper = FALSE)
  expect_identical(odd$signal, c(0, -2, x, 9, 6))
  # 2n - 2 samples: one period of the symmetric continuation.
  expect_length(ONDO:::reflect_ends(1:7 + 0, odd = FALSE, taper = TRUE)$signal, 12L)
  tapered <- ONDO:::reflect_ends(c(0, 1, -1, 2, 0), odd = TRUE, taper = TRUE)
  expect_equal(tapered$signal, c(-ONDO:::fade(1), c(0, 1, -1, 2, 0),
                                 c(-2, 1) * ONDO:::fade(2)))
})

test_that("linear prediction carries a tone on past the ends", {
  x <- sin(2 * pi * (0:199) / 23)
  prepared <- ONDO:::boundary_prepare(x, "predict")
  # About twice the record, rounded up to a length of small prime factors:
  # 2n - 2 = 398 = 2 x 199 becomes 400.
  expect_length(prepared$signal, 400L)
  # Next to the record the continuation is the tone less the line through
  # the end samples, both carried on, under the fading weights.
  i <- 200:209
  carried_on <- sin(2 * pi * i / 23) - x[200] * i / 199
  last <- prepared$window[1L] + length(x) - 1L
  after <- prepared$signal[last + seq_along(i)]
  expect_lt(max(abs(after - carried_on * ONDO:::fade(100L)[seq_along(i)])), 5e-3)
})

test_that("the prediction model is the Burg fit stats::ar.burg makes", {
  set.seed(3)
  i <- 0:399
  # The long series is summed in several pieces side by side.
  picked_by_aic <- list(
    ar2 = stats::filter(stats::rnorm(400), c(0.5, -0.3), "recursive"),
    co2 = datasets::co2 - mean(datasets::co2), noise = stats::rnorm(400),
    long = stats::filter(stats::rnorm(70000), c(0.9, -0.5, 0.2), "recursive"))
  for (name in names(picked_by_aic)) {
    s <- as.vector(picked_by_aic[[name]])
    burg <- stats::ar.burg(s, order.max = 40L, demean = FALSE)
    model <- ONDO:::prediction_model(s, 40L)
    expect_identical(model$order, burg$order, info = name)
    expect_equal(model$ar, burg$ar, tolerance = 1e-12, info = name)
  }
  # Two tones are predicted to 1e-10 by order 8, where the criterion would
  # go on to 40: the fit of order 8.
  tones <- sin(2 * pi * i / 23) + 0.3 * sin(2 * pi * i / 7.1)
  model <- ONDO:::prediction_model(tones, 40L)
  expect_identical(model$order, 8L)
  expect_equal(model$ar, stats::ar.burg(tones, aic = FALSE, order.max = 8L,
                                        demean = FALSE)$ar, tolerance = 1e-12)
})

test_that("each forecast is R's recursive filter run on from its start", {
  set.seed(5)
  forecast <- function(ar, starts, steps) {
    .Call(ONDO:::ondo_r$ondo_ar_forecast, ar, starts, as.integer(steps))
  }
  for (order in c(1L, 5L, 40L)) {
    ar <- stats::runif(order, -1, 1) / order
    starts <- list(stats::rnorm(order), stats::rnorm(order))
    steps <- c(0L, 1L, 7L, 1000L, 200000L)
    want <- lapply(steps, function(m) {
      if (m == 0L) numeric(0) else
        as.vector(stats::filter(numeric(m), ar, "recursive", init = starts[[1L]]))
    })
    for (i in seq_along(steps)) {
      expect_identical(forecast(ar, starts[1L], steps[i]), want[i],
                       info = paste(order, steps[i]))
    }
    # Forecasts made side by side, on threads when long, are each the same
    # bits as made alone.
    both <- forecast(ar, starts, c(200000L, 7L))
    expect_identical(both[[1L]], want[[5L]], info = order)
    expect_identical(both[[2L]], forecast(ar, starts[2L], 7L)[[1L]], info = order)
  }
  expect_error(forecast(1, list(c(1, 2)), 3L), "one length")
  expect_error(forecast(1, list(1, 2), 3L), "one length")
  expect_error(forecast(1, list(1), NA_integer_), "whole numbers")
})

test_that("the record's residual is the record less rowSums() of the IMFs", {
  set.seed(6)
  for (k in c(0L, 1L, 7L, 40L)) {
    n <- 5000L
    imfs <- matrix(stats::rnorm(n * k) * 10^sample(-8:8, n * k, TRUE), n, k)
    # A last column that nearly cancels the others, so that the order and
    # the precision of the row sums show in the result.
    if (k > 1L) imfs[, k] <- -rowSums(imfs[, -k, drop = FALSE]) * (1 + 1e-15)
    x <- stats::rnorm(n)
    expect_identical(.Call(ONDO:::ondo_r$ondo_record_residual, x, imfs),
                     x - rowSums(imfs), info = k)
  }
})

test_that("extended lengths are the next even products of 2, 3, 5 and up to four 7s", {
  fast <- function(m) {
    repeat {
      r <- m
      for (p in c(2, 3, 5)) while (r %% p == 0) r <- r / p
      if (m %% 2 == 0 && r %in% 7^(0:4)) return(m)
      m <- m + 1
    }
  }
  # 2109375 = 3^3 5^7 and 1008420 = 2^2 3 5 7^5 are smooth lengths passed
  # over: transforms of them take several times as long.
  for (m in c(1, 2, 3, 11, 13, 97, 398, 1998, 4093, 65537, 99991, 2109372, 1008419)) {
    expect_identical(ONDO:::fast_length(m), fast(m), info = m)
  }
  expect_identical(ONDO:::fast_length(1999998), 2e6)
})

test_that("short signals are handled by every treatment", {
  for (x in list(c(1, 3), c(2, -1, 4), c(0, 1, 0, 1))) {
    for (boundary in ONDO:::boundary_treatments) {
      d <- fif(x, boundary = boundary)
      expect_equal(rowSums(as.matrix(d)), x, info = boundary)
    }
  }
})

test_that("an unknown treatment is refused with the list of choices", {
  expect_error(fif(boundary_fixture(), boundary = "reflect"),
               "`boundary` must be one of \"predict\", \"periodic\"")
  expect_error(fif(boundary_fixture(), boundary = c("odd", "ends")),
               "must be one of")
  expect_error(fif(boundary_fixture(), boundary = NA_character_), "must be one of")
})

test_that("a short record keeps no IMF it cannot show twice and no two of one period", {
  set.seed(11)
  records <- list(LakeHuron = as.vector(datasets::LakeHuron),
                  noise = rnorm(150), tones = boundary_fixture(90))
  for (name in names(records)) {
    x <- records[[name]]
    for (boundary in setdiff(ONDO:::boundary_treatments, "periodic")) {
      d <- fif(x, boundary = boundary)
      periods <- apply(d$imfs, 2L, ONDO:::mean_period)
      info <- paste(name, boundary)
      expect_true(all(!is.na(periods) & periods <= length(x) / 2), info = info)
      expect_false(any(diff(periods) == 0), info = info)
      expect_lte(max(abs(rowSums(as.matrix(d)) - x)), 1e-12 * max(abs(x)))
    }
  }
})

test_that("the forecast splits white noise into octaves on every seed, the slow ones too", {
  skip_if_under_valgrind()
  for (seed in 1:6) {
    set.seed(seed)
    L <- fif(rnorm(2^13))$mask_length
    expect_equal(L[-1L] / L[-length(L)], rep(2, length(L) - 1L), info = paste("seed", seed))
  }
})
