# What a decomposition leaves in the R session around it: memory given back,
# threads from the CPUs the process was granted, one thread pool for both
# native libraries, and other FFTW users untouched.  Each case runs in a
# fresh R, where the process's own figures (resident memory, threads) start
# from nothing of ours.

# Runs `code` (a character vector of R lines) in a fresh Rscript with the
# library this ONDO was loaded from and this session's library paths,
# `prefix` (a command and its arguments) in front, and returns what it
# prints.
run_in_fresh_r <- function(code, prefix = character()) {
  script <- tempfile(fileext = ".R")
  on.exit(unlink(script))
  writeLines(c("suppressMessages(library(ONDO))", code), script)
  rscript <- file.path(R.home("bin"), "Rscript")
  command <- c(prefix, rscript, "--vanilla", script)
  libraries <- unique(c(dirname(find.package("ONDO")), .libPaths()))
  out <- with_environment(c(R_LIBS = paste(libraries, collapse = .Platform$path.sep)),
                   system2(command[1], command[-1], stdout = TRUE, stderr = TRUE))
  status <- attr(out, "status")
  if (!is.null(status) && status != 0) stop(paste(out, collapse = "\n"))
  out
}

with_environment <- function(vars, code) {
  old <- Sys.getenv(names(vars), unset = NA, names = TRUE)
  do.call(Sys.setenv, as.list(vars))
  on.exit({
    unset <- is.na(old)
    if (any(unset)) Sys.unsetenv(names(old)[unset])
    if (any(!unset)) do.call(Sys.setenv, as.list(old[!unset]))
  })
  code
}

# Lines that read one of the process's own figures from /proc.
proc_status_reader <- c(
  "status <- function(field) as.numeric(gsub('[^0-9]', '',",
  "  grep(paste0('^', field, ':'), readLines('/proc/self/status'), value = TRUE)))"
)

skip_without_proc_status <- function() {
  skip_if_not(file.exists("/proc/self/status"), "needs /proc/self/status")
}

test_that("after a call and gc() the process holds what it held before", {
  skip_if_under_valgrind()
  skip_without_proc_status()
  held <- run_in_fresh_r(c(proc_status_reader,
    "set.seed(1); x <- rnorm(5e5); invisible(fif(rnorm(1000)))",
    "invisible(gc()); before <- status('VmRSS')",
    "for (boundary in c('predict', 'periodic')) { d <- fif(x, boundary = boundary); rm(d) }",
    "invisible(gc()); cat((status('VmRSS') - before) / 1024, '\\n')"))
  expect_lt(as.numeric(tail(held, 1)), 30)
})

test_that("threads follow the CPUs the process may run on, and a count asked for is used", {
  skip_if_under_valgrind()
  skip_if(Sys.which("taskset") == "", "needs taskset")
  skip_if(parallelly::availableCores(methods = "system") < 2, "needs two CPUs")
  counts <- run_in_fresh_r(c(
    "x <- rnorm(2^15)",
    "cat(fif(x)$controls$threads, fif(x, threads = 3)$controls$threads,",
    "    { options(ondo.threads = 4); fif(x)$controls$threads }, '\\n')"),
    prefix = c("taskset", "-c", "0-1"))
  expect_identical(strsplit(trimws(tail(counts, 1)), " ")[[1]], c("2", "3", "4"))
})

test_that("both native libraries share one pool of threads, sized by the option in every routine", {
  skip_if_under_valgrind()
  skip_without_proc_status()
  threads <- run_in_fresh_r(c(proc_status_reader,
    "specified <- function() invisible(.Call('r_fifc_run', sin(1:1200 / 7) + cos(1:1200 / 3), PACKAGE = 'ONDO'))",
    "seen <- status('Threads')",
    "options(ondo.threads = 1); specified(); seen <- c(seen, status('Threads'))",
    "options(ondo.threads = 3); specified(); seen <- c(seen, status('Threads'))",
    "invisible(fif(rnorm(2^17), threads = 3)); seen <- c(seen, status('Threads'))",
    "invisible(fif(rnorm(2^17), threads = 5)); seen <- c(seen, status('Threads'))",
    "cat(seen - seen[1], '\\n')"))
  # One thread asked for: no worker; three: two workers, which fif() then
  # reuses; five: two more.
  expect_identical(strsplit(trimws(tail(threads, 1)), " ")[[1]], c("0", "0", "2", "2", "4"))
})

test_that("another FFTW user in the session gets the same transforms before, during and after", {
  skip_if_under_valgrind()
  skip_if_not_installed("fftw")
  same <- run_in_fresh_r(c(
    "set.seed(2); y <- rnorm(3000)",
    "before <- fftw::FFT(y)",
    "d <- fif(rnorm(3e5)); during <- fftw::FFT(y)",
    "unloadNamespace('ONDO'); after <- fftw::FFT(y)",
    "cat(identical(before, during), identical(before, after), '\\n')"))
  expect_identical(trimws(tail(same, 1)), "TRUE TRUE")
})
