# The progress bar of one decomposition, as cli sees it: run in a child R
# process whose cli logs every update (or, for a log file, prints what a
# terminal that cannot redraw a line would get).

# Decomposes each signal of `signals` with progress = TRUE in a child R
# process, its cli set up by `options` and updating as often as asked, and
# returns what the child wrote, line by line.
progress_lines <- function(signals, options) {
  out <- tempfile()
  on.exit(unlink(out))
  callr::r(function(signals, options) {
    options(options)
    for (x in signals) ONDO::fif(x, progress = TRUE)
  }, args = list(signals = signals, options = options), libpath = .libPaths(),
  stdout = out, stderr = "2>&1", env = c(callr::rcmd_safe_env(), CLI_TICK_TIME = "1"))
  readLines(out)
}

noise <- function(n) {
  set.seed(1)
  stats::rnorm(n)
}

test_that("the bar rises monotonically to its end, in steps of a permille on a terminal and of a tenth in a log", {
  skip_if_not_installed("callr")
  skip_if_under_valgrind()
  signals <- list(noise(2^14), as.vector(datasets::co2), datasets::sunspot.year)
  for (dynamic in c(TRUE, FALSE)) {
    lines <- progress_lines(signals, list(cli.progress_handlers_only = "logger",
                                          cli.progress_show_after = 0,
                                          cli.dynamic = dynamic))
    bars <- split(lines, sub(".* (cli-[0-9-]+) .*", "\\1", lines))
    expect_length(bars, length(signals))
    for (bar in bars) {
      steps <- as.integer(sub(".* ([0-9]+)/1000 .*", "\\1", bar))
      expect_true(all(diff(steps) >= 0), label = paste(bar, collapse = "\n"))
      expect_match(bar[length(bar)], "1000/1000 terminated (done)", fixed = TRUE)
      updates <- steps[grepl("updated$", bar)]
      if (!dynamic) expect_true(all(updates %% 100L == 0L))
    }
  }
})

test_that("a decomposition's progress written to a log takes a handful of lines", {
  skip_if_not_installed("callr")
  skip_if_under_valgrind()
  lines <- progress_lines(list(noise(2^17)), list(cli.progress_show_after = 0,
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

test_that("progress does not change the decomposition", {
  x <- noise(3000)
  expect_identical(fif(x, progress = TRUE), fif(x, progress = FALSE))
})
