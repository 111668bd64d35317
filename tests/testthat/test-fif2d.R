# fif2d(): an image's parts add up to it, the mask radius follows the
# wavelength, each edge treatment recovers what it is meant for, the same
# bits at any thread count, the methods, and the refusals.

grating <- function(rows, cols, wavelength, degrees) {
  angle <- degrees * pi / 180
  outer(seq_len(rows), seq_len(cols), function(i, j)
    cos(2 * pi * (i * cos(angle) + j * sin(angle)) / wavelength))
}

# The smallest relative RMS error, on the pixels `at`, of a sum of adjacent
# parts of d against `truth`.
best_group_error <- function(d, truth, at = TRUE) {
  parts <- as.array(d)
  best <- Inf
  for (first in seq_len(dim(parts)[3L])) for (last in first:dim(parts)[3L]) {
    group <- rowSums(parts[, , first:last, drop = FALSE], dims = 2L)
    best <- min(best, sqrt(mean((group - truth)[at]^2) / mean(truth[at]^2)))
  }
  best
}

test_that("the IMFs and the residual add up to the image, and the methods read them", {
  z <- grating(40, 36, 5, 30) + grating(40, 36, 16, 110) +
    outer(1:40, 1:36, function(i, j) 0.05 * i)
  for (edges in c("mirror", "periodic", "predict")) {
    d <- fif2d(z, boundary = edges, progress = FALSE)
    expect_s3_class(d, "fif2d")
    expect_gte(d$nimf, 2L)
    expect_identical(dim(d$imfs), c(40L, 36L, d$nimf))
    expect_identical(dimnames(d$imfs)[[3L]], paste0("IMF", seq_len(d$nimf)))
    expect_equal(unname(rowSums(d$imfs, dims = 2L)) + d$residual, z, tolerance = 1e-12)
    expect_identical(d$controls$boundary, edges)
    expect_length(d$iterations, d$nimf)
    expect_true(all(diff(d$mask_length) > 0))

    parts <- as.array(d)
    expect_identical(dimnames(parts)[[3L]], c(dimnames(d$imfs)[[3L]], "residual"))
    expect_identical(parts[, , d$nimf + 1L], d$residual)
    kept <- d[2]
    expect_identical(kept$nimf, 1L)
    expect_identical(dimnames(kept$imfs)[[3L]], "IMF2")
    expect_equal(unname(rowSums(as.array(kept), dims = 2L)), z, tolerance = 1e-12)

    s <- summary(d)
    expect_identical(s$parts$part, dimnames(parts)[[3L]])
    expect_equal(sum(s$parts$variance), 100)
    # The finest IMF holds the 5-pixel grating.
    expect_equal(s$parts$wavelength[1L], 5, tolerance = 0.1)
    expect_output(print(d), "IMF1 +5\\.")
    titles <- drawn_texts(drawn_calls(expect_identical(plot(d), d)), "C_title")
    expect_identical(titles[titles != ""], c("image", dimnames(parts)[[3L]]))
    chosen <- drawn_texts(drawn_calls(plot(d, which = 1, input = FALSE, scale = "shared")),
                          "C_title")
    expect_identical(chosen[chosen != ""], c("IMF1", "residual"))
  }
  named <- matrix(1:20 + sin(1:20), 4, 5, dimnames = list(letters[1:4], LETTERS[1:5]))
  expect_identical(dimnames(fif2d(named, progress = FALSE)$residual), dimnames(named))
})

test_that("the mask radius is mask_factor times the wavelength, at any angle", {
  for (degrees in c(0, 30, 90)) {
    for (factor in c(1.6, 3)) {
      d <- fif2d(grating(120, 100, 8, degrees), mask_factor = factor,
                 max_imfs = 1, progress = FALSE)
      expect_equal(d$mask_length, round(factor * 8), tolerance = 0.08,
                   label = paste(degrees, "degrees, factor", factor))
    }
  }
})

test_that("mirrored edges take a slope and a wave that ends anywhere; periodic ones a repeating field", {
  rows <- 96
  cols <- 80
  inside <- outer(seq_len(rows) %in% 6:91, seq_len(cols) %in% 5:76, `&`)
  edge <- !inside
  # Whole periods both ways: periodic edges recover each grating everywhere.
  fine <- grating(rows, cols, 8, 0) * grating(rows, cols, 8, 90)
  coarse <- outer(seq_len(rows), seq_len(cols), function(i, j) cos(2 * pi * j / 40))
  periodic <- fif2d(fine + coarse, boundary = "periodic", progress = FALSE)
  expect_lt(best_group_error(periodic, fine), 0.01)
  expect_lt(best_group_error(periodic, coarse), 0.01)

  # A wave that does not fit the image, on a slope: mirrored edges recover
  # the wave up to the edges, periodic ones leave the wrap's jumps in it.
  wave <- grating(rows, cols, 7, 35)
  slope <- outer(seq_len(rows), seq_len(cols), function(i, j) (i + 2 * j) / 50)
  mirror <- fif2d(wave + slope, progress = FALSE)
  wrapped <- fif2d(wave + slope, boundary = "periodic", progress = FALSE)
  expect_lt(best_group_error(mirror, wave, inside), 0.02)
  expect_lt(best_group_error(mirror, wave, edge), 0.1)
  expect_gt(best_group_error(wrapped, wave, edge),
            2 * best_group_error(mirror, wave, edge))
  # The plane taken out before mirroring is in the residual.
  expect_lt(best_group_error(mirror, slope, inside), 0.02)
})

test_that("predicted edges leave no pattern where mirrored ones cross a diagonal grating", {
  # Mirrored, the 30-degree grating meets its reflection at -30 degrees
  # within a mask's reach of every edge; forecast, it goes on as itself.
  z <- grating(64, 64, 8, 30)
  largest_error <- function(boundary) {
    d <- fif2d(z, boundary = boundary, progress = FALSE)
    max(abs(d$imfs[, , 1L] - z)) / diff(range(z))
  }
  expect_gt(largest_error("mirror"), 0.1)
  expect_lt(largest_error("predict"), 0.01)
  # A level image and one too small for a model are continued by their edges.
  expect_identical(fif2d(matrix(2, 5, 6), boundary = "predict", progress = FALSE)$nimf, 0L)
  small <- fif2d(grating(5, 7, 3, 30), boundary = "predict", progress = FALSE)
  expect_equal(unname(rowSums(as.array(small), dims = 2L)), grating(5, 7, 3, 30),
               tolerance = 1e-12)
})

test_that("two gratings come out in at most two parts more, each in one IMF", {
  # 8 and 32 px, one along each axis, neither a whole number of periods
  # across the mirrored image: the count and each grating's single IMF.
  # The image's own loop took six parts here, each grating spread over
  # two or three of them.
  fine <- grating(64, 64, 8, 0)
  coarse <- grating(64, 64, 32, 90)
  d <- fif2d(fine + coarse, progress = FALSE)
  expect_lte(d$nimf + 1L, 4L)
  inside <- outer(seq_len(64) %in% 9:56, seq_len(64) %in% 9:56, `&`)
  single_error <- function(truth) {
    min(apply(as.array(d), 3L, function(part)
      sqrt(mean((part - truth)[inside]^2) / mean(truth[inside]^2))))
  }
  expect_lt(single_error(fine), 0.025)
  expect_lt(single_error(coarse), 0.05)
})

test_that("the result is the same bits on 1 and 8 threads", {
  skip_if_under_valgrind()
  # Large enough for threads in every loop and jobs in FFTW's transforms.
  z <- grating(400, 360, 6, 20) + grating(400, 360, 30, 75)
  for (edges in c("mirror", "periodic")) {
    one <- fif2d(z, boundary = edges, threads = 1, progress = FALSE)
    eight <- fif2d(z, boundary = edges, threads = 8, progress = FALSE)
    expect_identical(eight$controls$threads, 8L)
    eight$controls$threads <- one$controls$threads
    expect_identical(eight, one, label = edges)
  }
})

test_that("what cannot be decomposed is refused with a message that says why", {
  refusals <- list(
    list(letters[1:9], "must be a numeric matrix"),
    list(matrix(letters[1:9], 3), "must be a numeric matrix"),
    list(1:9, "must be a numeric matrix"),
    list(data.frame(a = 1:3, b = 4:6), "must be a numeric matrix"),
    list(matrix(1:5, 1), "more than a single row or column"),
    list(matrix(1:5, 5), "more than a single row or column"),
    list(matrix(1:10, 2), "too small to have extrema"),
    list(replace(matrix(1:16 + 0, 4), 6, NA), "first at row 2, column 2"),
    list(replace(matrix(1:16 + 0, 4), 3, Inf), "NA, NaN or infinite")
  )
  for (case in refusals) {
    expect_error(fif2d(case[[1L]], progress = FALSE), case[[2L]], label = case[[2L]])
  }
  z <- grating(10, 10, 4, 30)
  expect_error(fif2d(z, boundary = "wrap"), '`boundary` must be one of "predict", "mirror", "periodic"')
  expect_error(fif2d(z, max_imfs = -1), "`max_imfs`")
  expect_error(fif2d(z, threads = 0), "`threads`")
  # A level image has no extrema: it is its own residual.
  level <- fif2d(matrix(2, 5, 6), progress = FALSE)
  expect_identical(level$nimf, 0L)
  expect_identical(level$residual, matrix(2, 5, 6))
})

test_that("an image's methods refuse arguments they do not take, as every method does", {
  d <- fif2d(datasets::volcano, max_imfs = 2, progress = FALSE)
  expect_error(as.array(d, drop = TRUE), "has no argument `drop`")
  expect_error(summary(d, digits = 2), "has no argument `digits`")
  expect_error(print(d, colour = "red"), "has no argument `colour`")
})
