# The threads control: which count a call uses, what it refuses, and that
# the count never changes a bit of the result.

noise <- function(n, seed = 1) {
  set.seed(seed)
  stats::rnorm(n)
}

test_that("the result is the same bits on 1, 2 and 8 threads, in both engines", {
  skip_if_under_valgrind()
  # Long enough for the loops and the transforms of each engine to use threads.
  signals <- list(fft = noise(40000), exact = noise(1500))
  for (engine in names(signals)) {
    one <- fif(signals[[engine]], engine = engine, threads = 1)
    for (threads in c(2, 8)) {
      many <- fif(signals[[engine]], engine = engine, threads = threads)
      expect_identical(many$controls$threads, as.integer(threads))
      many$controls$threads <- one$controls$threads
      expect_identical(many, one, label = paste(engine, threads, "threads"))
    }
  }
  d <- fif(signals$fft, max_imfs = 3)
  expect_identical(hilbert(d, threads = 8), hilbert(d, threads = 1))
})

test_that("threads default to the option, else to the cores the process is granted", {
  x <- noise(200)
  with_options <- function(new, code) {
    old <- options(new)
    on.exit(options(old))
    code
  }
  with_options(list(ondo.threads = NULL, mc.cores = 1),
                expect_identical(fif(x)$controls$threads, 1L))
  with_options(list(ondo.threads = 3),
                expect_identical(fif(x)$controls$threads, 3L))
  with_options(list(ondo.threads = 3),
                expect_identical(fif(x, threads = 2)$controls$threads, 2L))
  granted <- as.integer(min(parallelly::availableCores(),
                            ONDO:::thread_policy()[["threads"]]))
  with_options(list(ondo.threads = NULL),
                expect_identical(fif(x)$controls$threads, granted))
  # Giving way to load: the count used is recorded, never above the granted
  # cores; a count asked for is never cut.
  with_options(list(ondo.threads = NULL, ondo.yield_to_load = TRUE), {
    used <- fif(x)$controls$threads
    expect_true(used >= 1L && used <= granted)
    expect_identical(fif(x, threads = 2L * granted)$controls$threads, 2L * granted)
  })
  with_options(list(ondo.yield_to_load = NA),
                expect_error(fif(x), "ondo.yield_to_load"))
  # A set records, in each member, the threads of the process that made it.
  set <- fif(cbind(a = x, b = rev(x)), threads = 2)
  expect_identical(vapply(set, function(d) d$controls$threads, 1L), c(a = 2L, b = 2L))
})

test_that("bad thread counts are refused before any work, naming where they came from", {
  x <- noise(100)
  d <- fif(x)
  bad <- list(0, -1, 1.5, "2", NA, c(1, 2), Inf, 2^31)
  for (threads in bad) {
    expect_error(fif(x, threads = threads), "`threads` must be a whole number",
                 label = deparse(threads))
    expect_error(fif(cbind(x, x), threads = threads), "`threads` must be",
                 label = deparse(threads))
    expect_error(hilbert(d, threads = threads), "`threads` must be",
                 label = deparse(threads))
  }
  old <- options(ondo.threads = 0)
  on.exit(options(old))
  expect_error(fif(x), "`getOption(\"ondo.threads\")` must be a whole number",
               fixed = TRUE)
})

test_that("a call puts the previous thread budget back, also when it fails", {
  budget <- function(threads) .Call(ONDO:::ondo_r$ondo_set_thread_budget, threads)
  before <- budget(0L)
  expect_identical(budget(0L), 0L)
  fif(noise(100), threads = 2)
  expect_identical(budget(0L), 0L)
  expect_error(ONDO:::with_threads(3L, stop("in the middle")), "in the middle")
  expect_identical(budget(before), 0L)
})
