# The README's tour quotes what the package prints and computes: every
# printed block it shows must be what the code prints today, and every
# number its prose quotes must be what the code computes, so that a change
# of the defaults fails here until the tour follows.  Runs from a source
# checkout, where the README is.

readme_text <- function() {
  path <- test_path("..", "..", "README.md")
  if (!file.exists(path)) skip("README.md is not beside the tests")
  readLines(path, warn = FALSE)
}

# The fenced blocks of `lines` without a language: what R printed.
printed_blocks <- function(lines) {
  fences <- grep("^```", lines)
  opening <- fences[seq(1L, length(fences), by = 2L)]
  closing <- fences[seq(2L, length(fences), by = 2L)]
  plain <- lines[opening] == "```"
  Map(function(a, b) lines[seq_len(b - a - 1L) + a], opening[plain], closing[plain])
}

# Whether `block` (without a closing "  ..." that marks a cut) is a run of
# consecutive lines of `output`.
is_run_of <- function(block, output) {
  block <- block[block != "  ..."]
  starts <- which(output == block[1L])
  any(vapply(starts, function(s) identical(output[s + seq_along(block) - 1L], block), TRUE))
}

# Expects the README, its whitespace folded, to contain each phrase.
expect_quoted <- function(prose, phrases) {
  for (phrase in phrases) {
    expect(grepl(phrase, prose, fixed = TRUE),
           sprintf("the README does not quote \"%s\"", phrase))
  }
}

# The swing (max - min) of IMF1 of d in each year of a monthly series.
yearly_swings <- function(d) {
  f <- as.vector(d$imfs[, 1L])
  vapply(split(f, (seq_along(f) - 1L) %/% 12L), function(v) diff(range(v)), 0)
}

# The first, the last and the widest between, to two digits.
swing_phrase <- function(swings, template) {
  k <- length(swings)
  sprintf(template, signif(swings[[1L]], 2), signif(swings[[k]], 2),
          signif(max(swings[-c(1L, k)]), 2))
}

test_that("the printed blocks of the README are what the code prints", {
  skip_if_under_valgrind()
  lines <- readme_text()
  blocks <- printed_blocks(lines)
  s <- fif(datasets::sunspot.year, progress = FALSE)
  outputs <- list(
    co2 = utils::capture.output(fif(datasets::co2, progress = FALSE)),
    sunspots = utils::capture.output(s),
    hilbert = utils::capture.output(hilbert(s)),
    volcano = utils::capture.output(fif2d(datasets::volcano, progress = FALSE)))
  for (name in names(outputs)) {
    shown <- Filter(function(b) length(b) >= 3L && is_run_of(b, outputs[[name]]), blocks)
    expect(length(shown) == 1L,
           paste0("the README shows no block of what ", name, " prints today:\n",
                  paste(outputs[[name]], collapse = "\n")))
  }
})

test_that("the numbers the tour's prose quotes are what the code computes", {
  skip_if_under_valgrind()
  prose <- gsub("\\s+", " ", paste(readme_text(), collapse = " "))

  # CO2: the periods, the annual cycle, the slow IMFs, the trend, the ends.
  d <- fif(datasets::co2, progress = FALSE)
  periods <- summary(d)$components$period
  years <- as.vector(time(datasets::co2))
  slow <- rowSums(as.matrix(d)[, 3:5])
  annual_swing <- tapply(as.vector(d$imfs[, 2L]), floor(years / 10) * 10,
                         function(v) diff(range(v)) / 2)
  trend <- as.vector(d$residual)
  growth <- tapply(diff(trend[seq(1L, length(trend), by = 12L)]),
                   floor(years[seq(13L, length(trend), by = 12L)] / 10) * 10, mean)
  cycle <- rowMeans(matrix(rowSums(as.matrix(d)[, 1:2]), 12L))
  periodic <- fif(datasets::co2, boundary = "periodic", tolerance = 0.001,
                  growth_factor = 1.1, progress = FALSE)
  expect_quoted(prose, c(
    sprintf("**IMF2 (%d months)** is the annual cycle", round(12 * periods[2L])),
    sprintf("growing from about ±%.1f ppm in the 1960s to ±%.1f in the 1990s",
            annual_swing[["1960"]], annual_swing[["1990"]]),
    sprintf("**IMF1 (%d months)**", round(12 * periods[1L])),
    sprintf("rises for seven months to its peak in %s and falls in five",
            month.name[which.max(cycle)]),
    sprintf("**IMF3 to IMF5 (about %s, %s and %s years)**", round(periods[3L]),
            signif(periods[4L], 2), round(periods[5L])),
    sprintf("together within ±%.2f ppm. Their deepest dip, to %.2f ppm in mid-%d",
            max(abs(slow)), min(slow), floor(years[which.min(slow)])),
    sprintf("the trend, %d to %d ppm", round(min(trend)), round(max(trend))),
    sprintf("from about %.2f ppm in the 1960s to %.1f ppm in the 1980s and %.1f in the 1990s",
            growth[["1960"]], growth[["1980"]], growth[["1990"]]),
    swing_phrase(yearly_swings(periodic),
                 "IMF1 swings over %s ppm in the first year and %s in the last, against at most %s"),
    swing_phrase(yearly_swings(d),
                 "the first year swings %s ppm and the last %s, against at most %s between"),
    swing_phrase(yearly_swings(d), paste(
      "swings %s ppm in the first year and %s in the last, against at most %s in any",
      "year between"))))
  # Seven months up to the peak, five down to the low.
  expect_identical(c(which.max(cycle) + 12L - which.min(cycle),
                     which.min(cycle) - which.max(cycle)), c(7L, 5L))
  expect_identical(month.name[which.min(cycle)], "October")

  # Sunspots: the periods of the IMFs, the cycle's share, the slow swing's
  # lows, the residual, and the cycle's frequency decade by decade.
  s <- fif(datasets::sunspot.year, progress = FALSE)
  table <- summary(s)$components
  years <- as.vector(time(datasets::sunspot.year))
  slowest <- as.vector(s$imfs[, 6L])
  lows <- years[which(diff(sign(diff(slowest))) > 0) + 1L]
  frequency <- tapply(hilbert(s)$frequency[, 3L], floor(years / 10) * 10, stats::median)
  amplitude <- tapply(hilbert(s)$amplitude[, 3L], floor(years / 10) * 10, mean)
  steady <- frequency[as.character(seq(1840, 1890, by = 10))]
  faster <- frequency[as.character(seq(1920, 1940, by = 10))]
  expect_identical(s$nimf, 6L)
  expect_quoted(prose, c(
    sprintf("periods of their own here, from %s to %d years", signif(table$period[1L], 2),
            round(table$period[6L])),
    sprintf("**IMF3 (%d years)** is the eleven-year solar cycle, %d%% of the variance",
            round(table$period[3L]), round(table$variance[3L])),
    sprintf("IMF2 (%d years) follows it", round(table$period[2L])),
    sprintf("**IMF1 (%d years)**", round(table$period[1L])),
    sprintf("**IMF4 and IMF5 (%d and %d years)**", round(table$period[4L]),
            round(table$period[5L])),
    sprintf("**IMF6 (%d years)**", round(table$period[6L])),
    sprintf("with lows in %s and %d:", paste(lows[-length(lows)], collapse = ", "),
            lows[length(lows)]),
    sprintf("from about %d to %d, is the slow rise", round(s$residual[1L], -1),
            round(s$residual[length(years)], -1)),
    sprintf("within %d years", length(years)),
    sprintf("up to %s cycles per year, cycles of %.1f years",
            signif(max(frequency[c("1760", "1770")]), 3),
            1 / max(frequency[c("1760", "1770")])),
    sprintf("**1800s**: down to %s, cycles of %d years", signif(frequency[["1800"]], 2),
            round(1 / frequency[["1800"]])),
    sprintf("a steady %s-%s, %.1f-%.1f years", signif(min(steady), 2), signif(max(steady), 2),
            1 / max(steady), 1 / min(steady)),
    sprintf("back up to %s-%s, %.1f-%.1f years", signif(min(faster), 2),
            signif(max(faster), 2), 1 / max(faster), 1 / min(faster))))
  # The weakest decade is the 1800s; the strongest the 1950s or 1960s.
  expect_identical(names(which.min(amplitude)), "1800")
  expect_true(names(which.max(amplitude)) %in% c("1950", "1960"))

  # The set of deaths: shares and periods of its map.
  deaths <- summary(fif(cbind(male = datasets::mdeaths, female = datasets::fdeaths,
                              all = datasets::ldeaths), progress = FALSE))$components
  annual <- deaths[abs(deaths$period - 1) < 0.01 & !is.na(deaths$period), ]
  fastest <- deaths[deaths$component == "IMF1", ]
  women <- deaths[deaths$signal == "female" & deaths$component == "IMF2", ]
  all_slow <- deaths[deaths$signal == "all" & deaths$component == "IMF3", ]
  expect_identical(nrow(annual), 3L)
  expect_identical(unique(round(12 * fastest$period)), 4)
  expect_quoted(prose, c(
    sprintf("the annual cycle carries about %d%% in each", round(mean(annual$variance))),
    sprintf("a cycle of four months %d to %d%%", floor(min(fastest$variance)),
            floor(max(fastest$variance))),
    sprintf("one of %d months besides (%s%%)", round(12 * women$period),
            signif(women$variance, 3)),
    sprintf("a slow one of %s years (under 0.1%%)", signif(all_slow$period, 2))))
  expect_lt(all_slow$variance, 0.1)

  # Four stock markets: IMF counts one at a time, the periods and the phase
  # locking of the joint IMFs.
  stocks <- fif(datasets::EuStockMarkets, joint = TRUE, progress = FALSE)
  locking <- unclass(phase_locking(stocks))
  pairs <- lower.tri(locking[, , 1L])
  locks <- function(k) range(locking[, , k][pairs[, , drop = TRUE]])
  fast_locks <- range(vapply(1:3, locks, numeric(2)))
  joint_periods <- summary(stocks)$components
  period_of <- function(k) stats::median(joint_periods$period[joint_periods$component ==
                                                                sprintf("IMF%d", k)])
  alone <- vapply(colnames(datasets::EuStockMarkets), function(j)
    fif(datasets::EuStockMarkets[, j], progress = FALSE)$nimf, 1L)
  expect_quoted(prose, c(
    sprintf("give %s and %d IMFs one at a time", paste(alone[-4L], collapse = ", "), alone[[4L]]),
    sprintf("(IMF1-3, periods of %d to %d trading days) lock at %.2f-%.2f",
            round(260 * period_of(1L)), round(260 * period_of(3L)), fast_locks[1L],
            fast_locks[2L]),
    sprintf("The swings of about a year (IMF7) lock at %.2f to %.2f", locks(7L)[1L],
            locks(7L)[2L]),
    sprintf("those of about %.1f years (IMF8) at %.2f to %.2f", period_of(8L), locks(8L)[1L],
            locks(8L)[2L]),
    sprintf("The record holds only %d cycles of IMF8",
            round(diff(range(time(datasets::EuStockMarkets))) / period_of(8L)))))
  expect_equal(period_of(7L), 1, tolerance = 0.05)
})

test_that("README.md is what README.Rmd makes of the code today, figures included", {
  skip_if_under_valgrind()
  skip_if_not_installed("knitr")
  root <- normalizePath(test_path("..", ".."))
  script <- file.path(root, "tools", "readme.R")
  if (!all(file.exists(c(script, file.path(root, c("README.Rmd", "README.md")))))) {
    skip("README.Rmd and tools/readme.R are not beside the tests")
  }
  readme <- readme_text()
  output <- tempfile(fileext = ".md")
  figures <- tempfile("figures")
  dir.create(figures)
  on.exit(unlink(c(output, figures), recursive = TRUE), add = TRUE)
  # A fresh R process, as the build runs it, on the ONDO loaded here.
  library_paths <- c(dirname(getNamespaceInfo("ONDO", "path")), .libPaths())
  old <- setwd(root)
  on.exit(setwd(old), add = TRUE)
  log <- suppressWarnings(system2(file.path(R.home("bin"), "Rscript"),
                                  c(shQuote(script), shQuote(output), shQuote(figures)),
                                  stdout = TRUE, stderr = TRUE,
                                  env = paste0("R_LIBS=", paste(library_paths, collapse = ":"))))
  expect(is.null(attr(log, "status")), paste(c("tools/readme.R failed:", log), collapse = "\n"))
  made <- readLines(output, warn = FALSE)
  expect_identical(made, readme)
  linked <- unique(regmatches(made, regexpr("(?<=\\(man/figures/)[^)]+", made, perl = TRUE)))
  expect_gt(length(linked), 5L)
  expect_true(all(file.exists(file.path(figures, linked))))
})
