# fif(x, keep = f): f applied to each decomposition where it is made, only
# its value sent back; a signal that fails is named and the others kept.

# Three signals; the second is the one of 60 samples, which the failing
# functions below pick out.
keep_signals <- function() {
  i <- seq_len(60) - 1
  list(fast = sin(2 * pi * i[1:48] / 7) + 0.5 * sin(2 * pi * i[1:48] / 30),
       odd = cos(2 * pi * i / 40) + sin(2 * pi * i / 6),
       mixed = sin(2 * pi * i[1:48] / 5) * (1 + i[1:48] / 48))
}

# What a user keeps of a decomposition: the mean period and the share of
# the variance of each component.
measure <- function(d) summary(d)$components

# Fails on the signal of 60 samples.
fails_on_odd <- function(d) {
  if (NROW(d$residual) == 60L) stop("no band here")
  d$nimf
}

# The plans to run each check under: this session, and two background
# sessions when future.apply is installed (which the set needs to use them).
keep_plans <- function() {
  plans <- list(sequential = function() future::sequential)
  if (requireNamespace("future.apply", quietly = TRUE) &&
      !nzchar(Sys.getenv("ONDO_VALGRIND"))) {
    plans$multisession <- function() future::tweak(future::multisession, workers = 2)
  }
  if (!requireNamespace("future", quietly = TRUE)) plans <- list(none = NULL)
  plans
}

# Runs check(plan_name) under each plan of keep_plans().
under_each_plan <- function(check) {
  for (name in names(keep_plans())) {
    plan <- keep_plans()[[name]]
    if (!is.null(plan)) {
      old <- future::plan(plan())
      on.exit(future::plan(old), add = TRUE)
    }
    check(name)
  }
}

test_that("the values kept are those of the decompositions made here, in order and named", {
  signals <- keep_signals()
  local <- lapply(fif(signals), measure)
  joint <- list(r1 = cbind(a = signals$fast, b = signals$mixed),
                r2 = cbind(a = signals$mixed, b = -signals$fast))
  joint_local <- lapply(fif(joint, joint = TRUE), measure)
  # A function defined at top level, using a top-level object: both travel.
  assign("ondo_keep_scale", 3, envir = globalenv())
  on.exit(rm("ondo_keep_scale", envir = globalenv()), add = TRUE)
  scaled <- function(d) ondo_keep_scale * d$nimf
  environment(scaled) <- globalenv()
  under_each_plan(function(plan) {
    expect_identical(fif(signals, keep = measure), local, info = plan)
    expect_identical(fif(signals, keep = scaled),
                     lapply(local, function(m) 3 * (nrow(m) - 1L)), info = plan)
    expect_identical(fif(joint, joint = TRUE, keep = measure), joint_local, info = plan)
    # NULL is a value like any other.
    expect_identical(fif(signals, keep = function(d) NULL),
                     list(fast = NULL, odd = NULL, mixed = NULL), info = plan)
  })
})

test_that("signals decomposed in turn keep the same values as side by side", {
  signals <- keep_signals()
  controls <- ONDO:::decomposition_controls(Inf, 1e-4, 200, 1.6, 1.3, "fft", FALSE)
  controls$boundary <- "predict"
  controls <- ONDO:::set_controls(controls)
  for (below in c(0, 1e9)) {
    kept <- ONDO:::decompose_batch(signals, controls, ONDO:::no_progress,
                                   one_per_thread_below = below, keep = fails_on_odd)
    expect_identical(kept[c(1, 3)], lapply(fif(signals[c(1, 3)]), fails_on_odd),
                     info = below)
    expect_match(kept$odd$problem, "failed in `keep`: no band here", info = below)
  }
})

test_that("a signal whose function fails is named after all are done, the others' values kept", {
  signals <- keep_signals()
  others <- lapply(fif(signals[c("fast", "mixed")]), fails_on_odd)
  under_each_plan(function(plan) {
    e <- tryCatch(fif(signals, keep = fails_on_odd), error = identity)
    expect_s3_class(e, "ondo_failed_signals")
    expect_match(conditionMessage(e), paste0(
      "^1 of the 3 signals of `x` failed:\n",
      "\\* \"odd\" \\(element 2\\) failed in `keep`: no band here\n",
      "The values of the other 2 are this error's `result`"), info = plan)
    expect_identical(e$result[c("fast", "mixed")], others, info = plan)
    expect_identical(attr(e$result, "skipped")$signal, "odd", info = plan)

    expect_warning(kept <- fif(signals, keep = fails_on_odd, bad_signals = "skip"),
                   "1 of 3 signals failed and were left out:\n\\* \"odd\" \\(element 2\\)")
    expect_identical(kept[c("fast", "mixed")], others, info = plan)
    expect_identical(attr(kept, "skipped"),
                     data.frame(position = 2L, signal = "odd",
                                problem = "failed in `keep`: no band here"))
    # Nothing left to return: an error whatever bad_signals says.
    expect_error(fif(signals, keep = function(d) stop("never"), bad_signals = "skip"),
                 "3 of the 3 signals of `x` failed:\n.*\"mixed\" \\(element 3\\) failed in `keep`: never$")
  })
})

test_that("failures and signals skipped before the work share one table, by position", {
  signals <- c(list(gap = c(1, NA, 3)), keep_signals())
  expect_warning(expect_warning(
    kept <- fif(signals, keep = fails_on_odd, bad_signals = "skip"),
    "\"gap\" \\(element 1\\) must not contain NA"), "\"odd\" \\(element 3\\) failed in `keep`")
  expect_named(kept, c("fast", "mixed"))
  expect_identical(attr(kept, "skipped")$position, c(1L, 3L))
  # A whole set with a failed member keeps the class of a set.
  whole <- tryCatch(fif(matrix(c(signals$fast, signals$mixed), ncol = 2),
                        keep = function(d) stop("x")), error = identity)
  expect_match(conditionMessage(whole), "\"signal2\" \\(column 2\\)")
})

test_that("a decomposition that fails is named, and side by side the others still decompose", {
  signals <- keep_signals()
  # Decomposing the signal of 60 samples fails, wherever it is decomposed.
  ns <- asNamespace("ONDO")
  prepare_input <- ns$prepare_input
  failing <- function(shape, x, controls) {
    if (NROW(x) == 60L) stop("cannot allocate the working blocks")
    prepare_input(shape, x, controls)
  }
  unlockBinding("prepare_input", ns)
  assign("prepare_input", failing, envir = ns)
  on.exit({
    assign("prepare_input", prepare_input, envir = ns)
    lockBinding("prepare_input", ns)
  })
  old <- if (requireNamespace("future", quietly = TRUE)) future::plan(future::sequential)
  on.exit(if (!is.null(old)) future::plan(old), add = TRUE)
  expect_warning(d <- fif(signals, bad_signals = "skip"),
                 "\"odd\" \\(element 2\\) failed to decompose: cannot allocate the working blocks")
  expect_s3_class(d, "fif_set")
  expect_identical(lapply(d, unclass), lapply(fif(signals[c(1, 3)]), unclass))
  expect_error(fif(signals, keep = measure), "\"odd\" \\(element 2\\) failed to decompose")
})

test_that("progress is one step per signal, failed or not", {
  skip_if_not_installed("progressr")
  old <- options(progressr.enable = TRUE)
  on.exit(options(old))
  steps <- 0
  withCallingHandlers(
    suppressWarnings(fif(keep_signals(), keep = fails_on_odd, bad_signals = "skip",
                         progress = TRUE)),
    progression = function(p) if (identical(p$type, "update")) steps <<- steps + p$amount)
  expect_identical(steps, 3)
})

test_that("keep is a function for a set", {
  x <- keep_signals()$odd
  expect_error(fif(list(x, x), keep = "nimf"),
               "`keep` must be NULL or a function of one decomposition, not an object of class \"character\"")
  expect_error(fif(x, keep = measure), "`x` is one: call the function on fif\\(x\\)")
  expect_error(fif(cbind(x, -x), joint = TRUE, keep = measure), "`x` is one")
})
