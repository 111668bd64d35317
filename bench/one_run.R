# One timed decomposition in a fresh process, so that its peak memory is its
# own: Rscript one_run.R <method> <signal> <n>.  Prints "seconds peak_MiB
# growth_MiB nimf resident_MiB": the process's peak resident memory, how far
# the decomposition raised it above the peak reached before it started, and
# the memory the process holds once the result is gone (after gc()).  With
# BENCH_CALLS=k (k > 1) the process decomposes the signal k times and the
# seconds are the median of the calls after the first: the time of a call
# that follows another in the same session.
args <- commandArgs(trailingOnly = TRUE)
method <- args[1]; kind <- args[2]; n <- as.integer(args[3])
here <- dirname(sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE)))
source(file.path(here, "signals.R"))
x <- bench_signal(kind, n)

decompose <- switch(method,
  ONDO = function(x) ONDO::fif(x, engine = "fft", progress = FALSE)$nimf,
  "ONDO-periodic" = function(x) ONDO::fif(x, boundary = "periodic", progress = FALSE)$nimf,
  "ONDO-spectrum" = function(x) {
    ONDO::fif(x, mask_placement = "spectrum", progress = FALSE)$nimf
  },
  "ONDO-exact" = function(x) ONDO::fif(x, engine = "exact", progress = FALSE)$nimf,
  "ONDO-exact-periodic" = function(x) {
    ONDO::fif(x, engine = "exact", boundary = "periodic", progress = FALSE)$nimf
  },
  EMD = function(x) EMD::emd(x, seq_along(x))$nimf,
  Rlibeemd = function(x) ncol(Rlibeemd::emd(x)) - 1L,
  stop("unknown method ", method)
)
source(file.path(here, "peak_memory.R"))
# The package is loaded before the clock starts: the time is the
# decomposition's, not the loading of a namespace and its libraries.
invisible(loadNamespace(if (startsWith(method, "ONDO")) "ONDO" else method))
calls <- max(1L, as.integer(Sys.getenv("BENCH_CALLS", "1")))
before <- peak_mib()
times <- vapply(seq_len(calls), function(i) {
  system.time(nimf <<- decompose(x))[["elapsed"]]
}, 0)
after <- peak_mib()
seconds <- if (calls == 1L) times else stats::median(times[-1L])
invisible(gc())
cat(sprintf("%.3f %.1f %.1f %d %.1f\n", seconds, after, after - before, nimf,
            resident_mib()))
