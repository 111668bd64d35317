# One load's rows of bench/contention: fif() of white noise with the default
# threads and with one thread, alternately, BENCH_REPEATS times each (the
# median is printed), while `load` busy processes (started by the caller)
# keep cores busy.  Rscript bench/contention.R <load> <n> ...
args <- commandArgs(trailingOnly = TRUE)
load <- as.integer(args[1])
sizes <- as.numeric(args[-1])
repeats <- as.integer(Sys.getenv("BENCH_REPEATS", "3"))
here <- dirname(sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE)))
source(file.path(here, "signals.R"))
library(ONDO)

seconds <- function(expr) system.time(expr)[["elapsed"]]
for (n in sizes) {
  x <- bench_signal("noise", n)
  d <- fif(x, progress = FALSE)  # warm: pages mapped, libraries loaded
  times <- replicate(repeats, c(
    default = seconds(fif(x, progress = FALSE)),
    one = seconds(fif(x, progress = FALSE, threads = 1))))
  med <- apply(times, 1, stats::median)
  cat(sprintf("%6d %9.0f %8d %10.2f %10.2f %9.2fx\n", load, n,
              d$controls$threads, med[["default"]], med[["one"]],
              med[["default"]] / med[["one"]]))
}
