# The first fif() call of a fresh process against the next ones: white
# noise of n samples (default 10^6), the default call, BENCH_CALLS calls
# (default 3).  Prints the seconds of each call on one line.
#   Rscript bench/first_call.R [n]
args <- commandArgs(trailingOnly = TRUE)
n <- if (length(args) > 0L) as.numeric(args[1L]) else 1e6
calls <- as.integer(Sys.getenv("BENCH_CALLS", "3"))
here <- dirname(sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE)))
source(file.path(here, "signals.R"))
library(ONDO)
x <- bench_signal("noise", n)
cat(vapply(seq_len(calls), function(i) {
  system.time(fif(x, progress = FALSE))[["elapsed"]]
}, numeric(1)), "\n")
