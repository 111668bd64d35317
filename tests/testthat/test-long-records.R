# Long records: drawn through their envelope per column (what is drawn is,
# in every column, the range of the samples there) and summarised in
# blocks.

# The column of each of n samples, as envelope_indices() cuts them into
# `columns` columns.
per_column <- function(n, columns) {
  size <- ceiling(n / columns)
  (seq_len(n) - 1L) %/% size
}

test_that("the envelope is each column's range, and the line itself where it is resolved", {
  set.seed(35)
  for (case in list(list(n = 1003L, columns = 10L), list(n = 1000L, columns = 7L),
                    list(n = 50L, columns = 3L))) {
    y <- cumsum(rnorm(case$n))
    band <- ONDO:::envelope(ONDO:::curve_source(y), case$n, case$columns)
    column <- per_column(case$n, case$columns)
    expect_false(band$resolved)
    expect_equal(band$lower, as.vector(tapply(y, column, min)))
    expect_equal(band$upper, as.vector(tapply(y, column, max)))
    # At each column's middle sample.
    expect_equal(column[band$index], sort(unique(column)))
    expect_lte(length(band$index), case$columns)
  }
  # A signal, the sum of some columns plus its residual (each row summed as
  # rowSums() sums it); one channel's IMF of an array of samples x IMFs x
  # channels.
  m <- matrix(rnorm(3000), ncol = 3L)
  e <- rnorm(1000)
  signal <- e + rowSums(m[, c(1L, 3L)])
  a <- array(rnorm(6000), c(1000L, 2L, 3L))
  column <- per_column(1000L, 7L)
  for (case in list(list(source = ONDO:::curve_source(m, c(1L, 3L), e), y = signal),
                    list(source = ONDO:::curve_source(a, 2L * 2L + 2L), y = a[, 2L, 3L]))) {
    band <- ONDO:::envelope(case$source, 1000L, 7L)
    expect_identical(band$lower, as.vector(tapply(case$y, column, min)))
    expect_identical(band$upper, as.vector(tapply(case$y, column, max)))
  }
  # Resolved: no more than four samples per column, every sample is drawn.
  resolved <- ONDO:::envelope(ONDO:::curve_source(sin(1:40)), 40L, 10L)
  expect_true(resolved$resolved)
  expect_identical(resolved$index, 1:40)
  expect_identical(resolved$lower, sin(1:40))
  expect_identical(resolved$upper, sin(1:40))
})

test_that("plot() and autoplot() of a long decomposition draw the envelope of every panel", {
  skip_if_under_valgrind()  # decomposes 20,000 samples
  i <- seq_len(20000)
  x <- sin(2 * pi * i / 7) + 0.1 * sin(2 * pi * i / 2000)
  d <- fif(x, max_imfs = 2)
  calls <- drawn_calls(plot(d))
  # The heights of each band: its upper edge, then its lower edge back.
  bands <- lapply(Filter(function(call) call$name == "C_polygon", calls),
                  function(call) call$args[[2L]])
  expect_length(bands, d$nimf + 2L)  # the signal, the IMFs, the residual
  columns <- ONDO:::plot_columns()
  column <- per_column(length(x), columns)
  for (k in seq_along(bands)) {
    values <- if (k == 1L) x else as.matrix(d)[, k - 1L]
    edge <- length(bands[[k]]) / 2
    upper <- bands[[k]][seq_len(edge)]
    lower <- rev(bands[[k]][edge + seq_len(edge)])
    expect_equal(upper, as.vector(tapply(values, column, max)))
    expect_equal(lower, as.vector(tapply(values, column, min)))
  }
  # Time axes read plainly: no exponents.
  labels <- unlist(lapply(Filter(function(call) call$name == "C_axis", calls),
                          function(call) call$args[[3L]]))
  expect_false(any(grepl("e[+]", labels)))

  skip_if_not_installed("ggplot2")
  panels <- ggplot2::autoplot(d)
  imf1 <- panels$data[panels$data$component == "IMF1", ]
  expect_equal(imf1$upper, as.vector(tapply(as.matrix(d)[, 1L], column, max)))
  expect_equal(imf1$lower, as.vector(tapply(as.matrix(d)[, 1L], column, min)))
})

test_that("summary() read in blocks measures as the whole record does", {
  skip_if_under_valgrind()  # decomposes 98,321 samples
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

test_that("the Hilbert spectrum's time bins stay whole and in range at ten million samples", {
  skip_if_under_valgrind()
  for (n in c(10L, 10000019L)) {
    # One IMF of n readings at frequency 0, binned into min(n, 400) time
    # bins and one frequency bin.
    zeros <- matrix(0, n, 1L)
    binned <- .Call(ONDO:::ondo_r$ondo_hilbert_bins, zeros, zeros, 1L, seq_len(n),
                    c(min(n, 400L), 1, 0, 1, 0, 1, 0), c(FALSE, FALSE))
    expect_identical(length(binned$count), min(n, 400L))
    expect_lte(diff(range(binned$count)), 1)
    expect_identical(sum(binned$count), as.double(n))
    # Consecutive samples in each bin, the bins in order.
    expect_false(is.unsorted(binned$time, strictly = TRUE))
  }
})
