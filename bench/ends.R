# How true the residual stays to a known trend at the ends of a noisy
# record: fif()'s default beside the EMD family, on slow trends plus white
# noise.  For each trend, noise level and method, over the seeds: the error
# at the end samples (the median over seeds of the larger of the errors at
# the first and the last sample), the mean error over the first and last 1%
# of the record (the median over seeds of the larger end), and the root
# mean square error over the middle half (median over seeds); then the
# ratio of the end error to the middle's.  Run through bench/ends, which
# installs the peers.
#   ENDS_N=10000           samples
#   ENDS_SEEDS=10          seeds 1 .. this
#   ENDS_METHODS=regex     only the methods whose names match
#   ENDS_TRENDS=regex      only the trends whose names match
n <- as.integer(Sys.getenv("ENDS_N", "10000"))
seeds <- seq_len(as.integer(Sys.getenv("ENDS_SEEDS", "10")))
noise_levels <- c(1, 0.3, 0)

t <- seq_len(n) - 1
trends <- list(
  "1.5 sin(pi t/n)" = 1.5 * sin(pi * t / n),
  "ramp 1.5 t/n" = 1.5 * t / n,
  "quadratic 1.5 (2t/n-1)^2" = 1.5 * (2 * t / n - 1)^2,
  "exp rise 1.5 e^(3t/n)/e^3" = 1.5 * exp(3 * (t / n - 1))
)
pick_trends <- Sys.getenv("ENDS_TRENDS")
if (nzchar(pick_trends)) trends <- trends[grepl(pick_trends, names(trends))]

# Each method returns the trend it finds: the residual, or the last
# component.
methods <- list(
  "fif(x)" = function(x) as.vector(ONDO::fif(x, progress = FALSE)$residual),
  "Rlibeemd::emd" = function(x) {
    parts <- unclass(Rlibeemd::emd(x))
    parts[, ncol(parts)]
  },
  "EMD::emd" = function(x) EMD::emd(x, seq_along(x))$residue
)
if (!requireNamespace("Rlibeemd", quietly = TRUE)) methods[["Rlibeemd::emd"]] <- NULL
if (!requireNamespace("EMD", quietly = TRUE)) methods[["EMD::emd"]] <- NULL
pick <- Sys.getenv("ENDS_METHODS")
if (nzchar(pick)) methods <- methods[grepl(pick, names(methods))]

edge <- max(1L, round(n / 100))
middle <- seq(round(n / 4) + 1, round(3 * n / 4))
# The three figures of one residual against the trend.
end_errors <- function(residual, trend) {
  error <- residual - trend
  c(ends = max(abs(error[1L]), abs(error[n])),
    edge = max(mean(abs(error[seq_len(edge)])), mean(abs(error[n + 1L - seq_len(edge)]))),
    middle = sqrt(mean(error[middle]^2)))
}

cat(sprintf("trend plus white noise, %d samples, seeds 1-%d: the residual's error (median over seeds)\n",
            n, length(seeds)))
cat(sprintf("  ends: larger of |error| at the first and last sample; first/last 1%%: larger mean |error|\n"))
cat(sprintf("  over the first and the last %d samples; middle: root mean square over the middle half\n", edge))
cat(sprintf("%-26s %5s  %-14s %9s %9s %9s %11s %8s\n", "trend", "noise", "method", "ends",
            "first/1%", "middle", "ends/middle", "seconds"))
for (trend_name in names(trends)) {
  trend <- trends[[trend_name]]
  for (sd in noise_levels) {
    for (m in names(methods)) {
      figures <- NULL
      seconds <- system.time(for (s in seeds) {
        set.seed(s)
        x <- trend + sd * stats::rnorm(n)
        figures <- rbind(figures, end_errors(methods[[m]](x), trend))
      })[["elapsed"]]
      med <- apply(figures, 2L, stats::median)
      ratio <- if (med[["middle"]] > 0) sprintf("%.2f", med[["ends"]] / med[["middle"]]) else "-"
      cat(sprintf("%-26s %5g  %-14s %9.3g %9.3g %9.3g %11s %8.1f\n", trend_name, sd, m,
                  med[["ends"]], med[["edge"]], med[["middle"]], ratio, seconds))
    }
  }
}
