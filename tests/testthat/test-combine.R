# combine(): adjacent IMFs of the same mean period become one.

split_decomposition <- function() {
  i <- 0:119
  # Mean periods 10, 10, 40, 48, none, 34.
  imfs <- cbind(0.9 * sin(2 * pi * i / 10 + 0.1), 0.1 * sin(2 * pi * i / 10 + 0.3),
                sin(2 * pi * i / 40 + 0.5), 0.01 * sin(2 * pi * i / 44 + 0.5),
                0.5 + 0.1 * sin(2 * pi * i / 120), 0.001 * sin(2 * pi * i / 30 + 0.1))
  colnames(imfs) <- paste0("IMF", 1:6)
  structure(list(imfs = ts(imfs, start = 2000), residual = ts(3 + i / 60, start = 2000),
                 nimf = 6L, iterations = 1:6, mask_length = 10 * 1:6),
            class = c("fif", "fif_decomposition"))
}

test_that("adjacent IMFs of the same period are added up, the rest kept", {
  d <- split_decomposition()
  merged <- combine(d)
  expect_s3_class(merged, "fif")
  expect_identical(merged$nimf, 5L)
  expected <- cbind(rowSums(d$imfs[, 1:2]), unclass(d$imfs)[, 3:6])
  expect_equal(unname(unclass(merged$imfs)), unname(expected), ignore_attr = TRUE)
  expect_identical(colnames(merged$imfs), paste0("IMF", 1:5))
  expect_identical(tsp(merged$imfs), tsp(d$imfs))
  expect_identical(merged$residual, d$residual)
  expect_identical(merged$mask_length, c(10, 30, 40, 50, 60))
  expect_identical(merged$iterations, c(1L, 3:6))
  expect_equal(rowSums(merged$imfs), rowSums(d$imfs))
})

test_that("the tolerance decides which periods count as the same", {
  d <- split_decomposition()
  expect_identical(combine(d, tolerance = 0)$nimf, 5L)
  # 40 and 48 samples differ by 20%.  The IMF that never changes sign has
  # no period and stays on its own however wide the tolerance.
  expect_identical(combine(d, tolerance = 0.19)$nimf, 5L)
  expect_identical(combine(d, tolerance = 0.2)$nimf, 4L)
  expect_identical(combine(d, tolerance = 10)$nimf, 3L)
})

test_that("a decomposition with fewer than two IMFs comes back as it was", {
  d <- fif(3 + cos(2 * pi * (0:49) / 50))
  expect_identical(combine(d), d)
})

test_that("combine() refuses what it cannot merge", {
  expect_error(combine(list(imfs = matrix(0, 2, 3))), "`x` must be a decomposition")
  expect_error(combine(split_decomposition(), tolerance = -1), "`tolerance` must be")
  expect_error(combine(split_decomposition(), tolerance = NA), "`tolerance` must be")
})
