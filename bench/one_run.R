# One timed decomposition in a fresh process, so that its peak memory is its
# own: Rscript one_run.R <method> <signal> <n>.  Prints "seconds peak_MiB
# growth_MiB nimf": the process's peak resident memory, and how far the
# decomposition raised it above the peak reached before it started.
args <- commandArgs(trailingOnly = TRUE)
method <- args[1]; kind <- args[2]; n <- as.integer(args[3])
here <- dirname(sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE)))
source(file.path(here, "signals.R"))
x <- bench_signal(kind, n)

decompose <- switch(method,
  ONDO = function(x) ONDO::fif(x, engine = "fft", progress = FALSE)$nimf,
  "ONDO-periodic" = function(x) ONDO::fif(x, boundary = "periodic", progress = FALSE)$nimf,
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
before <- peak_mib()
seconds <- system.time(nimf <- decompose(x))[["elapsed"]]
after <- peak_mib()
cat(sprintf("%.3f %.1f %.1f %d\n", seconds, after, after - before, nimf))
