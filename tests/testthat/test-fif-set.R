# Sets of signals: each member is the decomposition fif() gives the signal
# alone, whatever the form of the set and the plan it runs on.

three_signals <- function(n = 48) {
  i <- seq_len(n) - 1
  cbind(fast = sin(2 * pi * i / 7) + 0.5 * sin(2 * pi * i / 30),
        slow = cos(2 * pi * i / 40) + 0.02 * i,
        mixed = sin(2 * pi * i / 5) * (1 + i / n) + sin(2 * pi * i / 25))
}

# The members of set d, without the class, for comparing bits.
members <- function(d) lapply(unclass(d), unclass)

expect_members_are_single_calls <- function(d, signals) {
  expect_s3_class(d, "fif_set")
  expect_length(d, length(signals))
  for (j in seq_along(signals)) {
    expect_identical(unclass(d[[j]]), unclass(fif(signals[[j]])), info = j)
  }
}

test_that("each column of a matrix is decomposed as it would be alone", {
  x <- three_signals()
  kept <- x
  d <- fif(x)
  expect_members_are_single_calls(d, lapply(1:3, function(j) x[, j]))
  expect_named(d, colnames(x))
  expect_identical(x, kept)

  # The controls apply to every signal.
  capped <- fif(x, max_imfs = 2, tolerance = 0.01)
  for (j in 1:3) {
    expect_identical(unclass(capped[[j]]),
                     unclass(fif(x[, j], max_imfs = 2, tolerance = 0.01)))
  }
  expect_error(fif(x, max_imfs = -1), "`max_imfs` must be")
})

test_that("every form of set keeps its signals' names and time bases", {
  x <- three_signals(24)
  monthly <- ts(x, start = c(2000, 1), frequency = 12)
  forms <- list(
    "unnamed matrix" = list(unname(x), paste0("signal", 1:3)),
    "mts" = list(monthly, colnames(x)),
    "data frame" = list(as.data.frame(x), colnames(x)),
    "list with gaps in its names" = list(list(a = x[, 1], x[, 2], c = x[, 3]),
                                         c("a", "signal2", "c")),
    "list of ts of different lengths" = list(
      list(q = ts(x[1:20, 1], frequency = 4, start = 1990), y = x[, 2]),
      c("q", "y")))
  for (form in names(forms)) {
    d <- fif(forms[[form]][[1]])
    expect_named(d, forms[[form]][[2]])
    expect_s3_class(d[[1]], "fif")
  }
  by_month <- fif(monthly)
  expect_identical(tsp(by_month[["slow"]]$residual), tsp(monthly))
  expect_identical(unclass(by_month[["slow"]]), unclass(fif(monthly[, "slow"])))
  expect_false(is.ts(fif(forms[["data frame"]][[1]])[[1]]$residual))
})

test_that("a matrix of one column or one row, or a data frame of one column, is still one signal", {
  x <- three_signals()[, 1]
  expect_s3_class(fif(matrix(x, ncol = 1)), "fif")
  expect_s3_class(fif(matrix(x, nrow = 1)), "fif")
  expect_s3_class(fif(data.frame(x = x)), "fif")
})

test_that("the plan's workers give the same bits as this session, each on one thread", {
  skip_if_under_valgrind()
  skip_if_not_installed("future.apply")
  x <- three_signals()
  sequential <- fif(x, threads = 2)
  old <- future::plan(future::multisession, workers = 2)
  on.exit(future::plan(old))
  spread <- fif(x)
  # Each of the two workers is given half this session's cores, so that
  # workers times threads stay within them; the rest of each member is
  # this session's, bit for bit.
  share <- max(1L, ONDO:::granted_threads(NULL) %/% 2L)
  for (d in spread) expect_identical(d$controls$threads, share)
  without_threads <- function(set) lapply(members(set), function(d) {
    d$controls$threads <- NULL
    d
  })
  expect_identical(without_threads(spread), without_threads(sequential))
  expect_identical(names(spread), colnames(x))

  # Besides its batch of signals, a future carries the function, the
  # controls and the progress function: none of them may hold the set, so
  # that they stay under three quarters of the set's size.
  many <- matrix(sin(seq_len(500 * 100) / 7), nrow = 500)
  old_limit <- options(future.globals.maxSize = 0.75 * as.numeric(object.size(many)))
  on.exit(options(old_limit), add = TRUE)
  expect_length(fif(many, max_imfs = 1), ncol(many))
})

test_that("side by side, in turn or in a plain loop, the bits are the same", {
  signals <- list(a = three_signals()[, 1], b = three_signals()[, 3])
  controls <- ONDO:::decomposition_controls(Inf, 1e-4, 200, 1.6, 1.3, "fft",
                                            FALSE)
  controls$boundary <- "predict"
  controls$mask_placement <- "extrema"
  controls <- ONDO:::set_controls(controls)
  single <- lapply(signals, function(x) unclass(fif(x, progress = FALSE)))
  for (below in c(0, 1e9)) {
    batch <- ONDO:::decompose_batch(signals, controls, ONDO:::no_progress,
                                    one_per_thread_below = below)
    expect_identical(lapply(batch, unclass), single, info = below)
  }
  looped <- ONDO:::map_batches(list(signals), "decompose_batch",
                               controls = controls, tick = ONDO:::no_progress,
                               use_future = FALSE)
  expect_identical(lapply(looped[[1]], unclass), single)
})

# Runs expr, counting the steps of progress it reports through progressr
# (which reports outside interactive sessions only when asked to); returns
# the count (NA without progressr) and the message of expr's error, if any.
progress_of <- function(expr) {
  steps <- if (requireNamespace("progressr", quietly = TRUE)) 0 else NA
  old <- options(progressr.enable = TRUE)
  on.exit(options(old))
  error <- tryCatch(withCallingHandlers({ expr; NULL }, progression = function(p) {
    if (identical(p$type, "update")) steps <<- steps + p$amount
  }), error = conditionMessage)
  list(steps = steps, error = error)
}

test_that("progress is one step per signal", {
  skip_if_not_installed("progressr")
  expect_equal(progress_of(fif(three_signals(), progress = TRUE)),
               list(steps = 3, error = NULL))
  expect_equal(progress_of(fif(three_signals(), progress = FALSE))$steps,
               if (requireNamespace("progressr", quietly = TRUE)) 0 else NA)
})

test_that("bad signals are named with their position before any is decomposed", {
  good <- three_signals()[, 1]
  cases <- list(
    "NA in a data frame column" = list(
      data.frame(a = good, b = replace(good, 17, NA), c = good),
      "1 of the 3 signals.*\n\\* \"b\" \\(column 2\\) must not contain NA.*position 17"),
    "text, too short and NULL in a list" = list(
      list(good, x = letters, y = 1, good, NULL),
      paste0("3 of the 5 signals.*\n\\* \"x\" \\(element 2\\) must be a numeric",
             ".*\n\\* \"y\" \\(element 3\\) must have at least 2 samples; it has 1",
             ".*\n\\* \"signal5\" \\(element 5\\) must be .* not NULL",
             ".*bad_signals = \"skip\"")),
    "infinite value in a matrix column" = list(
      cbind(good, replace(good, 1, Inf)), "\"signal2\" \\(column 2\\)"),
    "all bad" = list(list(1, NA), "none of the 2 signals of `x`"),
    "the only one bad" = list(list(c(1, NA)), "the one signal of `x`"),
    "empty" = list(list(), "`x` holds no signals"))
  for (case in names(cases)) {
    run <- progress_of(fif(cases[[case]][[1]], progress = TRUE))
    expect_match(run$error, cases[[case]][[2]], info = case)
    expect_true(run$steps %in% c(0, NA), info = case)  # nothing decomposed
  }
  many <- as.list(rep(NA_real_, 14))
  expect_error(fif(c(list(good), many)), "signal11.*\n\\* \\.\\.\\. and 4 more\n")
})

test_that("bad signals can be skipped with a warning that lists them", {
  x <- three_signals()
  x[5, 2] <- NaN
  expect_warning(d <- fif(x, bad_signals = "skip"),
                 "1 of 3 signals skipped:\n\\* \"slow\" \\(column 2\\) must not contain NA")
  expect_identical(members(d), members(fif(x[, c(1, 3)])))
  expect_identical(attr(d, "skipped"),
                   data.frame(position = 2L, signal = "slow",
                              problem = ONDO:::signal_problem(x[, 2])))
  expect_output(print(d), "1 signal skipped: slow")
  expect_error(fif(list(NA, "a"), bad_signals = "skip"), "none of the 2")
  expect_error(fif(x, bad_signals = "ignore"), '`bad_signals` must be "error" or "skip"')
  # Spelt out, as every other choice.
  expect_error(fif(x, bad_signals = "sk"), '`bad_signals` must be "error" or "skip"')
})

test_that("a set is read like a list of decompositions", {
  d <- fif(three_signals())
  expect_identical(unclass(d[["slow"]]), unclass(d[[2]]))
  sub <- d[c("mixed", "fast")]
  expect_s3_class(sub, "fif_set")
  expect_named(sub, c("mixed", "fast"))
  expect_named(d[-1], c("slow", "mixed"))
  expect_error(d["nothing"], "no such signal among the 3 signals (fast, slow, mixed)",
               fixed = TRUE)
  expect_error(d[4], "no such signal")
})

test_that("print gives one line per signal with its samples, IMFs and main periods", {
  d <- fif(three_signals())
  out <- capture.output(res <- print(d))
  expect_identical(res, d)
  expect_identical(out[1], "Fast Iterative Filtering decompositions of 3 signals")
  expect_length(out, 5L)
  fields <- strsplit(trimws(out[3]), " +")[[1]]
  expect_identical(fields[1:3], c("fast", "48", as.character(d$fast$nimf)))
  # The strongest IMF of `fast` is its tone of period 7.
  expect_equal(as.numeric(sub(",", "", fields[4])), 7, tolerance = 0.1)
  expect_match(capture.output(print(d, n = 1))[4], "and 2 more")
})

test_that("summary measures every component of every signal", {
  d <- fif(three_signals())
  s <- summary(d)
  expect_identical(s$signals$signal, names(d))
  expect_identical(s$signals$imfs, unname(vapply(unclass(d), function(m) m$nimf, 1L)))
  expect_identical(nrow(s$components), sum(s$signals$imfs + 1L))
  for (signal in names(d)) {
    shares <- s$components$variance[s$components$signal == signal]
    expect_equal(sum(shares), 100, tolerance = 1e-9)
  }
  out <- capture.output(print(s))
  expect_match(out[1], "3 signals: 48 samples, [0-9]+ to [0-9]+ IMFs")
  expect_true(any(grepl("^mixed ", out)))
})

test_that("as.data.frame gives every value in long form", {
  x <- ts(three_signals(), frequency = 4, start = 2001)
  d <- fif(x)
  long <- as.data.frame(d)
  expect_named(long, c("signal", "component", "time", "value"))
  expect_identical(levels(long$signal), colnames(x))
  expect_identical(nrow(long), sum(48L * (summary(d)$signals$imfs + 1L)))
  slow <- long[long$signal == "slow", ]
  expect_identical(slow$value, as.vector(as.matrix(d$slow)))
  sums <- tapply(slow$value, slow$time, sum)
  expect_equal(as.vector(sums), as.vector(x[, "slow"]), tolerance = 1e-10)
  expect_equal(as.numeric(names(sums)), as.vector(time(x)))
})

test_that("plot draws the map of the set or one signal", {
  d <- fif(three_signals())
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off())
  expect_identical(plot(d), d)
  expect_identical(plot(d, signal = "slow"), d)
  expect_identical(plot(d, signal = 3, main = "third"), d)
  expect_identical(graphics::par("mfrow"), c(1L, 1L))
  # A point per IMF with a period, at its period, in its signal's row.
  map <- ONDO:::period_map(d)
  points <- drawn(drawn_calls(plot(d)), "C_plotXY")[[2L]]  # after the empty frame
  expect_identical(points$x, map$period)
  expect_identical(points$y, as.numeric(map$signal))
  one <- drawn_calls(plot(d, signal = "slow"))
  expect_equal(drawn(one, "C_plotXY")[[1L]]$y, as.vector(three_signals()[, "slow"]),
               tolerance = 1e-12)
  expect_error(plot(d, signal = "none"), "name or position of one of the 3 signals")
  expect_error(plot(d, signal = 0), "name or position")
})

test_that("the map's axis of periods has one unit: the signals' own when they share it, else samples", {
  monthly <- ts(sin(1:60), frequency = 12)
  cases <- list(
    vectors = list(list(a = sin(1:50), b = cos(1:60)), "samples", c(1, 1)),
    monthly = list(list(a = monthly, b = monthly), "units of time, 12 samples", c(1, 1)),
    mixed = list(list(a = monthly, b = sin(1:50)), "samples; the signals differ", c(12, 1)),
    frequencies = list(list(a = monthly, b = ts(sin(1:50), frequency = 4)), "samples;", c(12, 4))
  )
  for (case in names(cases)) {
    axis <- ONDO:::period_axis(fif(cases[[case]][[1]], max_imfs = 1))
    expect_match(axis$label, cases[[case]][[2]], fixed = TRUE, info = case)
    expect_identical(unname(axis$scale), cases[[case]][[3]], info = case)
  }
})

test_that("a set goes through hilbert() and combine() signal by signal", {
  x <- ts(three_signals(), frequency = 4, start = 2001)
  d <- fif(x)
  h <- hilbert(d)
  expect_s3_class(h, "fif_hilbert_set")
  expect_named(h, colnames(x))
  for (name in names(d)) expect_identical(h[[name]], hilbert(d[[name]]))
  expect_identical(hilbert(d, sampling_rate = 2)$slow, hilbert(d$slow, sampling_rate = 2))
  long <- as.data.frame(h)
  expect_named(long, c("signal", "component", "time", "amplitude", "phase", "frequency"))
  expect_identical(long$frequency[long$signal == "mixed"], as.vector(h$mixed$frequency))
  out <- capture.output(print(h))
  expect_match(out[1], "of 3 signals")
  expect_identical(out[2], "  frequencies in cycles per unit of time (4 samples per unit)")
  expect_true(any(grepl("^  slow ", out)))
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off())
  expect_identical(plot(h, signal = "fast"), h)
  expect_message(plot(h), "first of the 3 signals")
  # However many IMFs, a line of the print fits the console.
  set.seed(3)
  many <- hilbert(fif(matrix(rnorm(3 * 4000), ncol = 3), progress = FALSE))
  old <- options(width = 80)
  lines <- capture.output(print(many))
  options(old)
  expect_lte(max(nchar(lines)), 80)
  expect_match(lines[4L], ", \\.\\.\\.$")
  expect_false(any(grepl(" $", lines)))

  merged <- combine(d, tolerance = 0.5)
  expect_s3_class(merged, "fif_set")
  for (name in names(d)) expect_identical(merged[[name]], combine(d[[name]], tolerance = 0.5))
})

test_that("workers find ONDO in the library this session loaded it from, lib.loc included", {
  skip_if_under_valgrind()
  skip_if_not_installed("future.apply")
  skip_if_not_installed("callr")
  skip_if_not_installed("progressr")
  library_path <- ONDO:::ondo_library()
  # A new session as the README starts one: ONDO's library named by
  # lib.loc only, so that workers started from its .libPaths() lack it.
  done <- callr::r(function(library_path) {
    library(ONDO, lib.loc = library_path)
    future::plan(future::multisession, workers = 2L)
    x <- cbind(a = sin(1:300 / 3), b = cos(1:300 / 7))
    # With progress, a progressor travels to the workers as well.
    set <- progressr::with_progress(fif(x, progress = TRUE))
    joint <- fif(list(r1 = x, r2 = x[1:200, ]), joint = TRUE)
    c(class(set)[1L], class(joint)[1L], !library_path %in% .libPaths(),
      identical(set[["a"]]$imfs, fif(x[, "a"])$imfs))
  }, args = list(library_path), libpath = setdiff(.libPaths(), library_path))
  expect_identical(done, c("fif_set", "fif_joint_set", "TRUE", "TRUE"))
})
