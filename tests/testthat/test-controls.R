wavy <- function(n = 300) {
  i <- seq_len(n) - 1
  sin(2 * pi * i / 9) + 0.7 * sin(2 * pi * i / 41) + 0.002 * i
}

test_that("the exact engine with the specified controls gives the specified decomposition, bit for bit", {
  x <- wavy()
  d <- fif(x, engine = "exact", tolerance = 0.001, growth_factor = 1.1,
           boundary = "periodic", threads = 3)
  raw <- .Call(ONDO:::r_fifc_run, x)
  expect_identical(unname(d$imfs), t(raw$imfs))
  expect_identical(d$residual, raw$residual)
  expect_identical(d$controls, list(max_imfs = Inf, tolerance = 0.001,
                                    max_iterations = 200L, mask_factor = 1.6,
                                    growth_factor = 1.1, engine = "exact",
                                    boundary = "periodic", mask_placement = "extrema",
                                    threads = 3L))
  expect_identical(fif(x)$controls[c("tolerance", "growth_factor", "engine", "boundary")],
                   list(tolerance = 1e-4, growth_factor = 1.3, engine = "fft",
                        boundary = "predict"))
  expect_length(d$iterations, d$nimf)
  expect_true(all(d$iterations >= 1L & d$iterations <= 200L))
})

test_that("ONDO registers r_fifc_run alone; the other routines live in ondo_r", {
  routines <- getDLLRegisteredRoutines("ONDO")
  expect_identical(names(routines$.Call), "r_fifc_run")
  expect_length(unlist(lapply(routines[c(".C", ".Fortran", ".External")], names)), 0L)
  expect_true("ondo_r" %in% names(getLoadedDLLs()))
})

test_that("each control changes what it says", {
  x <- wavy()
  full <- fif(x)

  capped <- fif(x, max_imfs = 2)
  expect_identical(capped$nimf, 2L)
  expect_identical(capped$controls$max_imfs, 2L)
  expect_identical(capped$imfs, full$imfs[, 1:2])
  expect_equal(rowSums(capped$imfs) + capped$residual, x, tolerance = 1e-12)
  expect_identical(fif(x, max_imfs = 0)$nimf, 0L)

  # A smaller tolerance takes more filter iterations, a larger one fewer.
  expect_gt(sum(fif(x, tolerance = 1e-6)$iterations), sum(full$iterations))
  expect_lt(fif(x, tolerance = 1e-2)$iterations[1], full$iterations[1])
  expect_true(any(full$iterations > 3L))
  expect_true(all(fif(x, max_iterations = 3)$iterations <= 3L))
  expect_lt(fif(x, mask_factor = 4)$nimf, full$nimf)
  # A mask that the rule would not lengthen grows by the growth factor.
  masks <- fif(x, growth_factor = 1.5, boundary = "periodic")$mask_length
  grown <- which(diff(masks) > 0 & masks[-1L] == ceiling(1.5 * masks[-length(masks)]))
  expect_gt(length(grown), 0L)
  expect_identical(fif(x, max_imfs = 1e6)$imfs, full$imfs)
})

test_that("bad controls are refused with an error naming the control", {
  x <- wavy(50)
  cases <- list(
    list(list(max_imfs = -1), "`max_imfs` must be a whole number >= 0, or Inf"),
    list(list(max_imfs = 1.5), "`max_imfs`.*it is 1.5"),
    list(list(max_imfs = NA), "`max_imfs`"),
    list(list(max_imfs = c(1, 2)), "`max_imfs`"),
    list(list(tolerance = -0.1), "`tolerance` must be a single finite number >= 0"),
    list(list(tolerance = NaN), "`tolerance`"),
    list(list(tolerance = "0.1"), "`tolerance`"),
    list(list(max_iterations = 0), "`max_iterations` must be a whole number from 1"),
    list(list(max_iterations = Inf), "`max_iterations`"),
    list(list(max_iterations = 2.5), "`max_iterations`"),
    list(list(mask_factor = 0), "`mask_factor` must be a single finite number > 0"),
    list(list(mask_factor = Inf), "`mask_factor`"),
    list(list(growth_factor = 1), "`growth_factor` must be a single finite number > 1"),
    list(list(growth_factor = Inf), "`growth_factor`"),
    list(list(growth_factor = NA_real_), "`growth_factor`"),
    list(list(engine = "fast"), '`engine` must be "fft" or "exact"; it is "fast"'),
    list(list(max_imfs = "3"), '`max_imfs` must be a whole number >= 0, or Inf; it is "3"'),
    list(list(engine = c("exact", "fft")), "`engine`"),
    list(list(engine = NA), "`engine`"),
    list(list(progress = NA), "`progress` must be TRUE or FALSE"),
    list(list(progress = "yes"), "`progress`")
  )
  for (case in cases) {
    expect_error(do.call(fif, c(list(x), case[[1]])), case[[2]])
  }
})

test_that("decompositions in forked children give the parent's bits", {
  skip_on_os("windows")
  skip_if_under_valgrind()
  # Long enough for each engine's transforms to use threads.
  signals <- list(exact = wavy(2048), fft = wavy(140000))
  for (engine in names(signals)) {
    x <- signals[[engine]]
    parent <- fif(x, engine = engine)
    children <- parallel::mclapply(1:2, function(i) fif(x, engine = engine),
                                   mc.cores = 2)
    for (child in children) {
      expect_s3_class(child, "fif")
      expect_identical(child$imfs, parent$imfs, label = engine)
    }
  }
})

# Starts a decomposition of 16384 samples of noise in a child R process,
# interrupts it as Ctrl-C would once it has run for a while and returns what
# the child saw and how long the interrupt took to stop it.
interrupted_in_child <- function(call) {
  child <- callr::r_bg(function(call) {
    set.seed(1)
    x <- stats::rnorm(16384)
    started <- Sys.time()
    outcome <- tryCatch({
      call(x)
      "finished"
    }, interrupt = function(e) "interrupted")
    list(outcome = outcome, seconds = as.numeric(Sys.time() - started, units = "secs"))
  }, args = list(call = call), libpath = .libPaths())
  on.exit(child$kill())
  Sys.sleep(3)
  sent <- Sys.time()
  child$interrupt()
  child$wait(30000)
  list(result = child$get_result(),
       delay = as.numeric(Sys.time() - sent, units = "secs"))
}

test_that("Ctrl-C stops a long decomposition within a second or so", {
  skip_on_os("windows")
  skip_if_not_installed("callr")
  skip_if_under_valgrind()
  calls <- list(
    fif = function(x) ONDO::fif(x, engine = "exact", progress = FALSE),
    "fif with a progress bar" = function(x) ONDO::fif(x, engine = "exact", progress = TRUE),
    r_fifc_run = function(x) .Call(ONDO:::r_fifc_run, x),
    "a set side by side" = function(x) ONDO::fif(matrix(x, ncol = 8), engine = "exact",
                                                 progress = FALSE)
  )
  for (name in names(calls)) {
    seen <- interrupted_in_child(calls[[name]])
    expect_identical(seen$result$outcome, "interrupted", label = name)
    expect_lt(seen$delay, 5)
  }
})
