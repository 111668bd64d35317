# One cell of bench/memory_grid: one call of a shape on n samples of white
# noise, in this process, which the grid starts under an address-space
# limit.  Rscript memory_cell.R <shape> <n> [threads], shape one of signal,
# periodic, joint (4 channels of n / 4), set (4 signals of n / 4), image
# (sqrt(n) x sqrt(n)), hilbert (of fif()'s IMFs, n samples).  Prints
# "peak_MiB estimate_MiB mapped_MiB mapped_estimate_MiB imfs seconds": the
# growth of the peak resident memory over the call and the library's
# estimate of its need, the same for the address space (what ulimit -v
# bounds; for hilbert, the peak of the decomposition before it counts too),
# or "error:" and the call's error; then "after ok" once a small
# decomposition has run in the same session.  With
# the environment variable MAX_IMFS, the calls take max_imfs = that.
args <- commandArgs(trailingOnly = TRUE)
shape <- args[1]
n <- as.numeric(args[2])
threads <- if (length(args) > 2) as.integer(args[3]) else NULL
max_imfs <- as.numeric(Sys.getenv("MAX_IMFS", "Inf"))
here <- dirname(sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE)))
source(file.path(here, "peak_memory.R"))
library(ONDO)
# BENCH_NO_CHECK=1: the call starts whatever its estimate, to measure it.
if (nzchar(Sys.getenv("BENCH_NO_CHECK"))) options(ondo.memory_check = FALSE)

set.seed(20261218)
x <- switch(shape,
  image = matrix(stats::rnorm(round(sqrt(n))^2), round(sqrt(n))),
  joint = , set = matrix(stats::rnorm(n), ncol = 4),
  stats::rnorm(n))
decompose <- function(boundary = "predict") {
  fif(x, boundary = boundary, max_imfs = max_imfs, joint = shape == "joint",
      progress = FALSE, threads = threads)
}
# The estimate is the check's own, read as the call will read it.
controls <- ONDO:::decomposition_controls(max_imfs, 1e-4, 200, 1.6, 1.3, "fft", FALSE)
controls$boundary <- if (shape == "periodic") "periodic" else "predict"
controls$edges <- "mirror"
controls$threads <- threads
need_of <- function(imfs_of) switch(shape,
  signal = , periodic = ONDO:::signal_need(n, controls),
  joint = ONDO:::signal_need(n / 4, controls, 4),
  set = ONDO:::set_need(rep(n / 4, 4), controls),
  image = ONDO:::image_need(nrow(x), ncol(x), controls),
  hilbert = ONDO:::hilbert_need(n, imfs_of$nimf))
# The call, measured from a fresh peak (hilbert() after the decomposition
# it reads); its error, when it ends with one, printed.
measured_call <- function() {
  imfs_of <- if (shape == "hilbert") decompose()
  need <- need_of(imfs_of)
  invisible(gc())
  reset_peak()
  before <- resident_mib()
  mapped_before <- status_mib("VmSize")
  seconds <- system.time(d <- switch(shape,
    image = fif2d(x, max_imfs = max_imfs, progress = FALSE, threads = threads),
    hilbert = hilbert(imfs_of, threads = threads),
    periodic = decompose("periodic"),
    decompose()))[["elapsed"]]
  imfs <- switch(shape, set = max(vapply(d, function(e) e$nimf, 1L)),
                 hilbert = imfs_of$nimf, d$nimf)
  cat(sprintf("%.0f %.0f %.0f %.0f %d %.1f\n", peak_mib() - before,
              ONDO:::need_bytes(need) / 2^20, status_mib("VmPeak") - mapped_before,
              ONDO:::need_bytes(need, "address_space") / 2^20, imfs, seconds))
}
tryCatch(measured_call(), error = function(e) cat("error:", conditionMessage(e), "\n"))
rm(x)
invisible(gc())
small <- fif(stats::rnorm(1000), progress = FALSE)
cat("after ok\n")
