# One side of bench/pinned: fif() of white noise with threads = 1 .. k and
# with the default, each the median of BENCH_REPEATS runs.  Prints a line
# per row: the threads asked for ("default"), the seconds and the count the
# decomposition used.  Rscript bench/pinned.R <k>
k <- as.integer(commandArgs(trailingOnly = TRUE)[1])
repeats <- as.integer(Sys.getenv("BENCH_REPEATS", "3"))
n <- as.numeric(Sys.getenv("BENCH_N", "1e6"))
here <- dirname(sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE)))
source(file.path(here, "signals.R"))
library(ONDO)

x <- bench_signal("noise", n)
invisible(fif(x, progress = FALSE))  # warm: libraries loaded, plans made once
for (threads in c(seq_len(k), NA)) {
  asked <- if (is.na(threads)) NULL else threads
  runs <- replicate(repeats, {
    seconds <- system.time(d <- fif(x, progress = FALSE, threads = asked))[["elapsed"]]
    c(seconds, d$controls$threads)
  })
  cat(sprintf("%s %.3f %d\n", if (is.na(threads)) "default" else threads,
              stats::median(runs[1, ]), as.integer(runs[2, repeats])))
}
