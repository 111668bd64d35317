# The progress bar of one decomposition, as cli sees it: run in a child R
# process whose cli logs every update (or, for a log file, prints what a
# terminal that cannot redraw a line would get).

# Decomposes each input of `inputs` with progress = TRUE in a child R
# process, as its shape (its name: "signal", "set", "joint" or "image")
# says, its cli set up by `options` and updating as often as asked, and
# returns what the child wrote, line by line.  A set reports through
# progressr, here to a cli bar.
progress_lines <- function(inputs, options) {
  out <- tempfile()
  on.exit(unlink(out))
  callr::r(function(inputs, options) {
    options(options)
    for (i in seq_along(inputs)) {
      x <- inputs[[i]]
      switch(names(inputs)[i],
             signal = ONDO::fif(x, progress = TRUE),
             set = progressr::with_progress(ONDO::fif(x, progress = TRUE, threads = 1),
                                            handlers = progressr::handler_cli(show_after = 0)),
             joint = ONDO::fif(x, joint = TRUE, progress = TRUE),
             image = ONDO::fif2d(x, progress = TRUE))
    }
  }, args = list(inputs = inputs, options = options), libpath = .libPaths(),
  stdout = out, stderr = "2>&1", env = c(callr::rcmd_safe_env(), CLI_TICK_TIME = "1"))
  readLines(out)
}

noise <- function(n) {
  set.seed(1)
  stats::rnorm(n)
}

# Two gratings on an image, the fixture of the image's progress.
two_gratings <- function(n = 96) {
  outer(seq_len(n), seq_len(n), function(i, j) {
    sin(2 * pi * (i + j) / 6.4 / sqrt(2)) + sin(2 * pi * j / 40)
  })
}

test_that("the bar rises monotonically to its end for every shape, in steps of a permille on a terminal and of a tenth in a log", {
  skip_if_not_installed("callr")
  skip_if_under_valgrind()
  inputs <- list(signal = noise(2^14), signal = as.vector(datasets::co2),
                 signal = datasets::sunspot.year,
                 joint = datasets::EuStockMarkets[1:600, ], image = two_gratings())
  for (dynamic in c(TRUE, FALSE)) {
    lines <- progress_lines(inputs, list(cli.progress_handlers_only = "logger",
                                         cli.progress_show_after = 0,
                                         cli.dynamic = dynamic))
    bars <- split(lines, sub(".* (cli-[0-9-]+) .*", "\\1", lines))
    expect_length(bars, length(inputs))
    for (bar in bars) {
      steps <- as.integer(sub(".* ([0-9]+)/1000 .*", "\\1", bar))
      expect_true(all(diff(steps) >= 0), label = paste(bar, collapse = "\n"))
      expect_match(bar[length(bar)], "1000/1000 terminated (done)", fixed = TRUE)
      updates <- steps[grepl("updated$", bar)]
      # The bar moves before it ends: it follows the decomposition.
      expect_true(any(updates > 0L & updates < 1000L), label = paste(bar, collapse = "\n"))
      if (!dynamic) expect_true(all(updates %% 100L == 0L))
    }
  }
})

test_that("every shape draws a determinate bar that rises to its end", {
  skip_if_not_installed("callr")
  skip_if_not_installed("progressr")
  skip_if_under_valgrind()
  set.seed(2)
  shapes <- list(signal = noise(2^14),
                 set = matrix(stats::rnorm(2000 * 12), ncol = 12),
                 joint = datasets::EuStockMarkets[1:600, ], image = two_gratings())
  for (shape in names(shapes)) {
    lines <- progress_lines(shapes[shape], list(cli.progress_show_after = 0, cli.dynamic = FALSE,
                                                progressr.enable = TRUE))
    percents <- as.integer(sub(".* ([0-9]+)% .*", "\\1", grep("[0-9]+% ", lines, value = TRUE)))
    expect_true(any(percents > 0L & percents < 100L), label = shape)
    expect_identical(percents[length(percents)], 100L, label = shape)
  }
})

test_that("a decomposition's progress written to a log takes a handful of lines", {
  skip_if_not_installed("callr")
  skip_if_under_valgrind()
  lines <- progress_lines(list(signal = noise(2^17)), list(cli.progress_show_after = 0,
                                                          cli.dynamic = FALSE))
  expect_gt(length(lines), 0L)
  expect_lte(length(lines), 12L)
  expect_match(lines, "Decomposing .*% \\| IMFs: [0-9]+ \\| ETA")
  # The last line counts every IMF, however few steps the bar took.
  expect_match(lines[length(lines)], sprintf("100%% | IMFs: %d |",
                                             fif(noise(2^17), progress = FALSE)$nimf),
               fixed = TRUE)
})

test_that("the fraction done follows the mask, the extrema and max_imfs", {
  fraction <- ONDO:::progress_fraction
  n <- 1000L
  expect_equal(fraction(1, (n - 1) / 2, 10, n, 208), 1)
  expect_equal(fraction(5, 2, 0, n, 208), 1)
  expect_equal(fraction(2, 2, 500, n, 4), 0.5)
  expect_equal(fraction(1, 2, 1, n, 208), 1)
  expect_lt(fraction(1, 2, 500, n, 208), 0.25)
})

test_that("progress does not change the decomposition of any shape", {
  x <- noise(3000)
  expect_identical(fif(x, progress = TRUE), fif(x, progress = FALSE))
  set <- cbind(a = x, b = rev(x))
  expect_identical(fif(set, progress = TRUE), fif(set, progress = FALSE))
  joint <- datasets::EuStockMarkets[1:400, ]
  expect_identical(fif(joint, joint = TRUE, progress = TRUE),
                   fif(joint, joint = TRUE, progress = FALSE))
  image <- two_gratings(48)
  expect_identical(fif2d(image, progress = TRUE), fif2d(image, progress = FALSE))
})
