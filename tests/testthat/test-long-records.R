# Long records: drawn through their envelope per column (what is drawn has,
# in every column, the range and the ends of the samples there) and
# summarised in blocks.

# The column of each of n samples, as envelope_indices() cuts them into
# `columns` columns.
per_column <- function(n, columns) {
  size <- ceiling(n / columns)
  (seq_len(n) - 1L) %/% size
}

test_that("the envelope keeps each column's first, lowest, highest and last sample, in order", {
  set.seed(35)
  for (case in list(list(n = 1003L, columns = 10L), list(n = 1000L, columns = 7L),
                    list(n = 50L, columns = 3L))) {
    y <- cumsum(rnorm(case$n))
    kept <- ONDO:::envelope_indices(y, case$columns)
    expect_false(is.unsorted(kept, strictly = TRUE))
    column <- per_column(case$n, case$columns)
    expect_equal(unname(tapply(y[kept], column[kept], range)),
                 unname(tapply(y, column, range)))
    ends <- c(which(!duplicated(column)), which(!duplicated(column, fromLast = TRUE)))
    expect_true(all(ends %in% kept))
    expect_lte(length(kept), 4L * case$columns)
  }
  # Resolved: no more than four samples per column, every sample is drawn.
  expect_identical(ONDO:::envelope_indices(1:40, 10L), 1:40)
  # Ties and flat columns keep each sample once.
  expect_identical(ONDO:::envelope_indices(rep(1, 100), 5L),
                   as.integer(c(1, 20, 21, 40, 41, 60, 61, 80, 81, 100)))
})

test_that("plot() and autoplot() of a long decomposition draw the envelope of every panel", {
  i <- seq_len(20000)
  x <- sin(2 * pi * i / 7) + 0.1 * sin(2 * pi * i / 2000)
  d <- fif(x, max_imfs = 2)
  calls <- drawn_calls(plot(d))
  curves <- drawn(calls, "C_plotXY")
  expect_length(curves, d$nimf + 2L)  # the signal, the IMFs, the residual
  columns <- ONDO:::plot_columns()
  for (k in seq_along(curves)) {
    values <- if (k == 1L) x else as.matrix(d)[, k - 1L]
    drawn_at <- curves[[k]]$x
    expect_lt(length(drawn_at), length(values))
    column <- per_column(length(values), columns)
    expect_equal(unname(tapply(curves[[k]]$y, column[drawn_at], range)),
                 unname(tapply(values, column, range)))
  }

  skip_if_not_installed("ggplot2")
  panels <- ggplot2::autoplot(d)
  imf1 <- panels$data[panels$data$component == "IMF1", ]
  expect_identical(imf1$value, curves[[2L]]$y)
  expect_equal(imf1$time, curves[[2L]]$x)
})

test_that("summary() read in blocks measures as the whole record does", {
  n <- 3L * 2^15 + 17L
  i <- seq_len(n)
  # Zeros and sign changes on the edges of the blocks.
  x <- sin(2 * pi * i / 2^10) + 0.2 * sin(2 * pi * i / 33)
  x[c(2^15, 2^15 + 1L, 2^16)] <- 0
  d <- fif(x, max_imfs = 2)
  s <- summary(d)
  m <- as.matrix(d)
  centred <- sweep(m, 2L, colMeans(m))
  expect_equal(s$components$period, unname(apply(m, 2L, ONDO:::mean_period)))
  expect_equal(s$components$variance, unname(100 * colSums(centred^2) / sum(centred^2)))
  expect_equal(s$orthogonality,
               1 - sum(centred^2) / sum(rowSums(centred)^2))
  expect_identical(s$components$component, colnames(m))
})
