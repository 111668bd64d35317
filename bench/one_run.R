# One timed decomposition in a fresh process, so that its peak memory is its
# own: Rscript one_run.R <method> <signal> <n>.  Prints "seconds peak_MiB nimf".
args <- commandArgs(trailingOnly = TRUE)
method <- args[1]; kind <- args[2]; n <- as.integer(args[3])
here <- dirname(sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE)))
source(file.path(here, "signals.R"))
x <- bench_signal(kind, n)

decompose <- switch(method,
  ONDO = function(x) ONDO::fif(x)$nimf,
  EMD = function(x) EMD::emd(x, seq_along(x))$nimf,
  Rlibeemd = function(x) ncol(Rlibeemd::emd(x)) - 1L,
  stop("unknown method ", method)
)
seconds <- system.time(nimf <- decompose(x))[["elapsed"]]
status <- readLines("/proc/self/status")
peak_kib <- as.numeric(gsub("[^0-9]", "", grep("^VmHWM", status, value = TRUE)))
cat(sprintf("%.3f %.1f %d\n", seconds, peak_kib / 1024, nimf))
