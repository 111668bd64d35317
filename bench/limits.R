# fif() of white noise against the FFTW transforms it performs (their
# lengths and count, the same threads, timed in this process by
# bench/transform_timer.cpp) and against Rlibeemd::emd, alternately,
# BENCH_REPEATS times (medians), for one path of the call:
#   Rscript bench/limits.R <timer.so> [default|periodic|joint<C>] <n> ...
# "joint8" decomposes 8 channels of n samples jointly (bench_set()) and
# takes no peer.  The transforms counted per IMF: the mask's spectrum, each
# channel's samples from its filtered spectrum, and each channel's spectrum
# where the last residual's is not carried (the first IMF, and every IMF
# whose mask outgrows the working length, which is then repeated); the
# octave trials the extension rejects are not counted, so the ratio is if
# anything high.
args <- commandArgs(trailingOnly = TRUE)
timer <- dyn.load(args[1])
path <- if (length(args) > 1 && !grepl("^[0-9.e+]+$", args[2])) args[2] else "default"
sizes <- as.numeric(args[-seq_len(if (path == args[2]) 2 else 1)])
repeats <- as.integer(Sys.getenv("BENCH_REPEATS", "3"))
here <- dirname(sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE)))
source(file.path(here, "signals.R"))
library(ONDO)
has_peer <- requireNamespace("Rlibeemd", quietly = TRUE) && !startsWith(path, "joint")
channels <- if (startsWith(path, "joint")) as.integer(sub("joint", "", path)) else 1L
boundary <- if (path == "periodic") "periodic" else "predict"

seconds <- function(expr) system.time(expr)[["elapsed"]]
input <- function(n) {
  if (channels == 1L) return(bench_signal("noise", n))
  do.call(cbind, bench_set(channels, n))
}
decompose <- function(x) fif(x, boundary = boundary, joint = channels > 1L, progress = FALSE)

# The working length of each IMF: the extended signal's, or a whole number
# of repetitions of it (odd) when the mask is longer.
working_lengths <- function(x, d) {
  first <- if (channels > 1L) x[, 1] else x
  N <- length(ONDO:::boundary_prepare(first, boundary)$signal)
  mask <- 2 * floor(d$mask_length) + 1
  r <- ifelse(mask > N, ceiling(mask / N), 1)
  N * (r + (r > 1 & r %% 2 == 0))
}
transform_seconds <- function(x, d) {
  lengths <- working_lengths(x, d)
  fresh <- seq_along(lengths) == 1L | lengths != lengths[1L]
  count <- 1 + channels + channels * fresh
  counts <- tapply(count, lengths, sum)
  sum(vapply(names(counts), function(N) {
    .Call(timer$time_transforms, as.integer(N), as.integer(ceiling(counts[[N]] / 2)),
          d$controls$threads)
  }, numeric(1)))
}

cat(sprintf("path %s (boundary = \"%s\", %d channel%s); load before: %s\n", path, boundary,
            channels, if (channels > 1L) "s" else "", paste(readLines("/proc/loadavg"), collapse = "")))
cat(sprintf("%9s %8s %9s %12s %8s %11s %12s\n", "n", "threads", "fif s",
            "transforms s", "ratio", "Rlibeemd s", "Rlibeemd/fif"))
for (n in sizes) {
  x <- input(n)
  d <- decompose(x)
  rows <- replicate(repeats, c(
    fif = seconds(decompose(x)),
    transforms = transform_seconds(x, d),
    peer = if (has_peer && n <= 1e6) seconds(Rlibeemd::emd(x)) else NA))
  med <- apply(rows, 1, stats::median)
  cat(sprintf("%9.0f %8d %9.2f %12.2f %7.2fx %11.2f %11.1fx\n", n,
              d$controls$threads, med[["fif"]], med[["transforms"]],
              med[["fif"]] / med[["transforms"]], med[["peer"]],
              med[["peer"]] / med[["fif"]]))
}
