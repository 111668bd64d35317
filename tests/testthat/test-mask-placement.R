# Masks placed by the spectrum (mask_placement = "spectrum").

relative_error <- function(estimate, truth) sqrt(sum((estimate - truth)^2) / sum(truth^2))

# The first IMF against `fast`, and everything after it against `slow`.
split_errors <- function(d, fast, slow) {
  later <- rowSums(cbind(unclass(d$imfs)[, -1L, drop = FALSE], d$residual))
  c(fast = relative_error(unclass(d$imfs)[, 1L], fast), slow = relative_error(later, slow))
}

close_tones <- function(n, ratio, amplitude) {
  t <- seq_len(n) - 1
  list(fast = sin(2 * pi * t / 20), slow = amplitude * sin(2 * pi * ratio * t / 20 + 0.3))
}

test_that("two close tones come apart at the gap between them, where the extrema rule takes both", {
  cases <- expand.grid(ratio = c(0.7, 0.75), amplitude = c(0.3, 1, 10),
                       boundary = c("predict", "periodic"), stringsAsFactors = FALSE)
  for (i in seq_len(nrow(cases))) {
    case <- cases[i, ]
    tones <- close_tones(2000, case$ratio, case$amplitude)
    x <- tones$fast + tones$slow
    placed <- fif(x, mask_placement = "spectrum", boundary = case$boundary, progress = FALSE)
    ruled <- fif(x, boundary = case$boundary, progress = FALSE)
    label <- paste(case, collapse = " ")
    expect_lt(max(split_errors(placed, tones$fast, tones$slow)), 0.05, label = label)
    expect_gt(max(split_errors(ruled, tones$fast, tones$slow)), 0.1, label = label)
  }
})

test_that("the exact engine places the same masks", {
  skip_if_under_valgrind()
  tones <- close_tones(2000, 0.7, 1)
  x <- tones$fast + tones$slow
  fast <- fif(x, mask_placement = "spectrum", progress = FALSE)
  exact <- fif(x, mask_placement = "spectrum", engine = "exact", progress = FALSE)
  expect_identical(exact$mask_length, fast$mask_length)
  expect_lt(max(split_errors(exact, tones$fast, tones$slow)), 0.05)
})

test_that("a sweep over an octave and more comes out whole beside a slow tone", {
  n <- 3000
  t <- seq_len(n) - 1
  frequency <- 0.015 + 0.02 * t / n
  sweep <- sin(2 * pi * cumsum(c(0, frequency[-n])))
  tone <- 0.8 * sin(2 * pi * t / 350 + 0.3)
  placed <- fif(sweep + tone, mask_placement = "spectrum", progress = FALSE)
  ruled <- fif(sweep + tone, progress = FALSE)
  # The sweep's first mask passes its lowest frequency, the rule's does not.
  expect_gte(placed$mask_length[1], ceiling(2 / 0.015))
  expect_lt(ruled$mask_length[1], 2 / 0.015)
  expect_lt(max(split_errors(placed, sweep, tone)), 0.25)
  expect_gt(max(split_errors(ruled, sweep, tone)), 0.5)
})

test_that("white noise meets no gap: the filter bank is the extrema rule's, bit for bit", {
  for (boundary in c("predict", "periodic")) {
    for (seed in 1:3) {
      set.seed(seed)
      x <- stats::rnorm(4096)
      placed <- fif(x, mask_placement = "spectrum", boundary = boundary, progress = FALSE)
      ruled <- fif(x, boundary = boundary, progress = FALSE)
      ruled$controls$mask_placement <- "spectrum"
      expect_identical(placed, ruled, label = paste(boundary, seed))
    }
  }
})

test_that("mask_placement is one of its choices and is recorded", {
  x <- sin(seq_len(200) / 3)
  expect_identical(fif(x, progress = FALSE)$controls$mask_placement, "extrema")
  expect_identical(fif(x, mask_placement = "spectrum", progress = FALSE)$controls$mask_placement,
                   "spectrum")
  expect_error(fif(x, mask_placement = "gaps"), "mask_placement")
  expect_error(fif(x, mask_placement = c("spectrum", "extrema")), "mask_placement")
})

test_that("a set places each signal's masks as alone; channels together keep the extrema rule", {
  tones <- close_tones(2000, 0.7, 1)
  x <- tones$fast + tones$slow
  alone <- fif(x, mask_placement = "spectrum", progress = FALSE)
  set <- fif(list(a = x, b = -x), mask_placement = "spectrum", progress = FALSE)
  expect_identical(set$a$imfs, alone$imfs)
  expect_identical(set$a$mask_length, alone$mask_length)
  joint <- fif(cbind(x, -x), joint = TRUE, mask_placement = "spectrum", progress = FALSE)
  expect_identical(joint$mask_length, fif(cbind(x, -x), joint = TRUE, progress = FALSE)$mask_length)
})
