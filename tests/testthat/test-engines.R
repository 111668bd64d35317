# The FFT engine (the default) and the exact engine compute the same
# decomposition; only rounding tells them apart.
test_that("the engines agree on fixed signals and the result records which ran", {
  t <- (0:511) / 512
  set.seed(7)
  signals <- list(
    tones = sin(2 * pi * 40 * t) + 0.6 * sin(2 * pi * 7 * t) + 0.3 * t,
    chirp = sin(2 * pi * (4 * t + 50 * t^2)),
    am_fm = (1 + 0.5 * cos(2 * pi * 3 * t)) * sin(2 * pi * (30 * t + 2 * sin(2 * pi * 2 * t))),
    noise = stats::rnorm(400)
  )
  for (name in names(signals)) {
    x <- signals[[name]]
    fast <- fif(x)
    exact <- fif(x, engine = "exact")
    expect_identical(fast$controls$engine, "fft")
    expect_identical(exact$controls$engine, "exact")
    expect_identical(fast$nimf, exact$nimf, label = name)
    expect_identical(fast$iterations, exact$iterations, label = name)
    expect_lte(max(abs(fast$imfs - exact$imfs)), 1e-10 * max(abs(x)))
    expect_lte(max(abs(fast$residual - exact$residual)), 1e-10 * max(abs(x)))
  }
})
