# The limit and peer ratios of bench/contention, on an idle machine: fif()
# of white noise against the FFTW transforms it performs (the same length
# and count, the same threads, timed in this process by
# bench/transform_timer.cpp) and against Rlibeemd::emd, alternately,
# BENCH_REPEATS times (medians).  Rscript bench/limits.R <timer.so> <n> ...
args <- commandArgs(trailingOnly = TRUE)
timer <- dyn.load(args[1])
sizes <- as.numeric(args[-1])
repeats <- as.integer(Sys.getenv("BENCH_REPEATS", "3"))
peer_limit <- as.numeric(Sys.getenv("BENCH_PEER_TIMEOUT", "120"))
here <- dirname(sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE)))
source(file.path(here, "signals.R"))
library(ONDO)
has_peer <- requireNamespace("Rlibeemd", quietly = TRUE)

seconds <- function(expr) system.time(expr)[["elapsed"]]
# The working length and the IMF count of the default call: one pair of
# transforms per IMF, and one forward transform of the signal.
transform_seconds <- function(x, d) {
  N <- length(ONDO:::boundary_prepare(x, d$controls$boundary)$signal)
  pairs <- length(d$iterations) + 1L
  .Call(timer$time_transforms, N, pairs, d$controls$threads)
}
cat(sprintf("%9s %8s %9s %12s %8s %11s %10s\n", "n", "threads", "fif s",
            "transforms s", "ratio", "Rlibeemd s", "Rlibeemd/fif"))
for (n in sizes) {
  x <- bench_signal("noise", n)
  d <- fif(x, progress = FALSE)
  rows <- replicate(repeats, c(
    fif = seconds(fif(x, progress = FALSE)),
    transforms = transform_seconds(x, d),
    peer = if (has_peer && n <= 1e6) seconds(Rlibeemd::emd(x)) else NA))
  med <- apply(rows, 1, stats::median)
  cat(sprintf("%9.0f %8d %9.2f %12.2f %7.2fx %11.2f %9.1fx\n", n,
              d$controls$threads, med[["fif"]], med[["transforms"]],
              med[["fif"]] / med[["transforms"]], med[["peer"]],
              med[["peer"]] / med[["fif"]]))
}
