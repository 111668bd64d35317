# The check of a call's memory need before the work: its estimate against
# the peaks measured, its refusal and message, and a call under a low
# address-space limit in a child process.

# Runs bench/memory_cell.R-like code in a child R, under an address-space
# limit of `limit_mib` when given; returns its exit status and output.
child_r <- function(code, limit_mib = NULL) {
  script <- tempfile(fileext = ".R")
  on.exit(unlink(script))
  writeLines(c(sprintf(".libPaths(c(%s, .libPaths()))", deparse(dirname(find.package("ONDO")))),
               "library(ONDO)", code), script)
  command <- paste(shQuote(file.path(R.home("bin"), "Rscript")), shQuote(script), "2>&1")
  if (!is.null(limit_mib)) command <- sprintf("ulimit -v %d; %s", limit_mib * 1024L, command)
  output <- suppressWarnings(system2("bash", c("-c", shQuote(command)), stdout = TRUE))
  status <- attr(output, "status")
  list(status = if (is.null(status)) 0L else status, output = output)
}

skip_unless_linux_limits <- function() {
  skip_on_os(c("windows", "mac", "solaris"))
  skip_if_under_valgrind()
  skip_if_not(file.exists("/proc/self/status"))
}

test_that("the estimate covers the peak measured on small calls of every shape", {
  skip_unless_linux_limits()
  cell <- c(
    "status <- function(f) as.numeric(gsub('[^0-9]', '', grep(paste0('^', f), readLines('/proc/self/status'), value = TRUE))) / 1024",
    "set.seed(1); c0 <- ONDO:::decomposition_controls(Inf, 1e-4, 200, 1.6, 1.3, 'fft', FALSE)",
    "c0$boundary <- boundary; c0$threads <- 2L",
    "x <- if (shape == 'image') matrix(rnorm(300^2), 300) else if (shape == 'joint') matrix(rnorm(2e5), ncol = 4) else rnorm(2e5)",
    "d0 <- if (shape == 'hilbert') fif(x, progress = FALSE, threads = 2)",
    "need <- switch(shape, signal = ONDO:::signal_need(2e5, c0), joint = ONDO:::signal_need(5e4, c0, 4), image = ONDO:::image_need(300, 300, c0), hilbert = ONDO:::hilbert_need(2e5, d0$nimf))",
    "invisible(gc()); writeLines('5', '/proc/self/clear_refs'); before <- status('VmRSS')",
    "d <- switch(shape, image = fif2d(x, boundary = boundary, progress = FALSE, threads = 2), hilbert = hilbert(d0, threads = 2), fif(x, boundary = boundary, joint = shape == 'joint', progress = FALSE, threads = 2))",
    "cat('peak', status('VmHWM') - before, 'estimate', ONDO:::need_bytes(need) / 2^20, '\\n')")
  cases <- data.frame(shape = c("signal", "signal", "joint", "image", "image", "hilbert"),
                      boundary = c("predict", "periodic", "predict", "mirror", "predict", "predict"))
  for (i in seq_len(nrow(cases))) {
    run <- child_r(c(sprintf("shape <- '%s'; boundary <- '%s'", cases$shape[i], cases$boundary[i]), cell))
    line <- grep("^peak", run$output, value = TRUE)
    expect_length(line, 1L)
    figures <- as.numeric(strsplit(line, " ")[[1L]][c(2L, 4L)])
    label <- paste(cases$shape[i], cases$boundary[i], line)
    # Never below the peak; never so far above that work which fits is refused.
    expect_gte(figures[2L], figures[1L], label = label)
    expect_lte(figures[2L], 3 * figures[1L] + 64, label = label)
  }
})

test_that("a call that does not fit is refused with both figures and what to change", {
  controls <- ONDO:::decomposition_controls(Inf, 1e-4, 200, 1.6, 1.3, "fft", FALSE)
  controls$boundary <- "periodic"
  need <- ONDO:::signal_need(1e6, controls)
  small_room <- c(address_space = NA, cgroup = 200 * 2^20, available = 2^40)
  expect_error(
    ONDO:::check_memory(need, 1e6, changes = ONDO:::signal_changes(controls), room = small_room),
    paste0("fif\\(\\) needs about [0-9.]+ MB for a record of 1,000,000 samples and up to ",
           need$imfs, " IMFs, but this process can get 200 MB under the memory limit ",
           "of its control group\\. To fit: ask for fewer IMFs \\(max_imfs = [0-9]+ fits\\);",
           ".*boundary = \"predict\" instead of \"periodic\".*options\\(ondo.memory_check = FALSE\\)"))
  # The IMF count it offers fits.
  message <- tryCatch(ONDO:::check_memory(need, 1e6, room = small_room), error = conditionMessage)
  fitting <- as.numeric(sub(".*max_imfs = ([0-9]+) fits.*", "\\1", message))
  need$imfs <- fitting
  expect_lte(ONDO:::need_bytes(need, "cgroup"), small_room[["cgroup"]])
  # Room enough, or the check turned off: nothing is said.
  expect_silent(ONDO:::check_memory(need, 1e6, room = c(address_space = NA, cgroup = NA, available = 1e12)))
  old <- options(ondo.memory_check = FALSE)
  on.exit(options(old))
  expect_silent(ONDO:::check_memory(need, 1e6, room = small_room))
  options(old)
  # A small call is not checked: its need is not even worked out.
  expect_silent(ONDO:::check_memory(stop("worked out"), 1000, room = small_room))
})

test_that("the room is read from the limits this process runs under", {
  room <- .Call(ONDO:::ondo_r$ondo_memory_room)
  expect_named(room, c("address_space", "cgroup", "available"))
  expect_true(all(is.na(room) | room >= 0))
  skip_unless_linux_limits()
  run <- child_r("cat(.Call(ONDO:::ondo_r$ondo_memory_room)[['address_space']] / 2^20, '\\n')",
                 limit_mib = 2048)
  expect_gt(as.numeric(run$output[1L]), 1000)
  expect_lt(as.numeric(run$output[1L]), 2048)
})

test_that("under a low address-space limit a large call ends with an error, and the session goes on", {
  skip_unless_linux_limits()
  # Refused before the work by the check; with the check off, stopped where
  # memory runs out (not a decomposition cut short); the specified routine
  # keeps its own error for a working copy it cannot allocate.
  run <- child_r(c("said <- function(code) cat(tryCatch({code; 'completed'}, error = conditionMessage), '\\n')",
                   "said(fif(rnorm(1e7), progress = FALSE))",
                   "options(ondo.memory_check = FALSE)",
                   # One filter application per IMF: memory runs out within seconds.
                   "said(fif(rnorm(2e6), boundary = 'periodic', max_iterations = 1, progress = FALSE, threads = 2))",
                   "said(.Call('r_fifc_run', numeric(4e7), PACKAGE = 'ONDO'))",
                   "d <- fif(rnorm(1000), progress = FALSE)",
                   "cat('after', d$nimf > 0, '\\n')"),
                 limit_mib = 640)
  expect_equal(run$status, 0L)
  expect_match(run$output, "^fif\\(\\) needs about .* under its address-space limit", all = FALSE)
  expect_match(run$output, "^(ONDO: not enough memory to decompose 2000000 samples|cannot allocate vector)",
               all = FALSE)
  expect_match(run$output, "^ONDO: allocation failed \\(f_work\\)", all = FALSE)
  expect_match(run$output, "^after TRUE", all = FALSE)
})
