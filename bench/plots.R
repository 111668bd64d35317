# Time and memory of drawing and reading one decomposition of n samples:
# Rscript plots.R <n>.  The signal is three tones over a slow trend with a
# little noise, decomposed into at most 6 IMFs, so that every length draws
# the same panels.  Prints one line per operation, run twice: "n operation
# seconds seconds_again extra_MiB extra_again_MiB result_MiB", extra_MiB the
# peak resident memory above what the process held before the call (the
# peak is reset before each).  The first call after the decomposition may
# fault in the memory R lets garbage grow to before it collects, a share of
# the heap the decomposition grew; a second call reuses it.
args <- commandArgs(trailingOnly = TRUE)
n <- as.integer(args[1])
here <- dirname(sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE)))
source(file.path(here, "peak_memory.R"))
suppressPackageStartupMessages(library(ONDO))

set.seed(1)
t <- seq_len(n) / n
x <- sin(2 * pi * 2000 * t) + 0.5 * sin(2 * pi * 150 * t) + 0.3 * sin(2 * pi * 9 * t) +
  2 * t + 0.05 * stats::rnorm(n)
d <- fif(x, max_imfs = 6, progress = FALSE)
h <- hilbert(d)
result_mib <- as.numeric(utils::object.size(d)) / 2^20

reset_peak <- function() cat("5", file = "/proc/self/clear_refs")

# Draws `code` to a PNG of a page's double column (7 x 8 in at 150 dpi).
to_png <- function(code) {
  file <- tempfile(fileext = ".png")
  grDevices::png(file, width = 7, height = 8, units = "in", res = 150)
  on.exit({
    grDevices::dev.off()
    unlink(file)
  })
  force(code)
}

operations <- list(
  "print(d)" = function() utils::capture.output(print(d)),
  "summary(d)" = function() summary(d),
  "as.data.frame(d, long = TRUE)" = function() as.data.frame(d, long = TRUE),
  "plot(d)" = function() to_png(plot(d)),
  "autoplot(d)" = function() if (requireNamespace("ggplot2", quietly = TRUE))
    to_png(print(ggplot2::autoplot(d))),
  "plot(h)" = function() to_png(plot(h)))

# Everything each operation calls, loaded and run once on a small
# decomposition, so that the first operation does not pay for it.
small <- fif(x[seq_len(1000)], progress = FALSE)
warm <- list(d = small, h = hilbert(small))
for (operation in operations) {
  environment(operation) <- list2env(warm, parent = environment(operation))
  operation()
}

# The seconds and the peak memory above the process's own of one call.
measured <- function(operation) {
  invisible(gc())
  before <- resident_mib()
  reset_peak()
  seconds <- system.time(value <- operation())[["elapsed"]]
  c(seconds = seconds, extra = peak_mib() - before)
}

for (name in names(operations)) {
  first <- measured(operations[[name]])
  again <- measured(operations[[name]])
  cat(sprintf("%9d  %-30s %8.2f %8.2f %9.1f %9.1f %9.1f\n", n, name, first[["seconds"]],
              again[["seconds"]], first[["extra"]], again[["extra"]], result_mib))
}
