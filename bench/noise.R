# How fif() decomposes white noise: the number of IMFs over seeds and the
# ratio of successive IMFs' mean periods, beside Rlibeemd::emd.  Prints one
# row per length and method.  Run through bench/noise, which installs the
# peers.
#   NOISE_SIZES="10 12 14 16 18 20"   log2 of the lengths
#   NOISE_SEEDS=20                    seeds 1 .. this at each length
#   NOISE_METHODS=regex               only the methods whose names match
sizes <- as.integer(strsplit(Sys.getenv("NOISE_SIZES", "10 12 14 16 18 20"), " +")[[1L]])
seeds <- seq_len(as.integer(Sys.getenv("NOISE_SEEDS", "20")))

# The mean period of each column: twice its length over its zero crossings.
mean_periods <- function(imfs) {
  apply(imfs, 2L, function(v) 2 * length(v) / max(1, sum(diff(sign(v)) != 0)))
}

methods <- list(
  "fif(x)" = function(x) ONDO::fif(x, progress = FALSE)$imfs,
  "fif(x, boundary = \"periodic\")" = function(x) {
    ONDO::fif(x, boundary = "periodic", progress = FALSE)$imfs
  },
  "fif(x, mask_placement = \"spectrum\")" = function(x) {
    ONDO::fif(x, mask_placement = "spectrum", progress = FALSE)$imfs
  },
  "Rlibeemd::emd" = function(x) {
    parts <- unclass(Rlibeemd::emd(x))
    parts[, -ncol(parts), drop = FALSE]
  }
)
pick <- Sys.getenv("NOISE_METHODS")
if (nzchar(pick)) methods <- methods[grepl(pick, names(methods))]
if (!requireNamespace("Rlibeemd", quietly = TRUE)) methods[["Rlibeemd::emd"]] <- NULL

cat(sprintf("white noise, seeds 1-%d at each length: IMFs median [least - most], and the\n",
            length(seeds)))
cat("median ratio of successive IMFs' mean periods (twice the length over the zero crossings)\n")
cat(sprintf("%8s  %-32s %16s %8s %8s %9s\n", "samples", "method", "IMFs", "log2n-1",
            "ratio", "seconds"))
for (k in sizes) {
  n <- 2^k
  for (m in names(methods)) {
    counts <- integer(0)
    ratios <- numeric(0)
    seconds <- system.time(for (s in seeds) {
      set.seed(s)
      imfs <- methods[[m]](stats::rnorm(n))
      counts <- c(counts, ncol(imfs))
      if (ncol(imfs) > 1L) ratios <- c(ratios, exp(diff(log(mean_periods(imfs)))))
    })[["elapsed"]]
    cat(sprintf("%8s  %-32s %16s %8d %8.2f %9.1f\n", paste0("2^", k), m,
                sprintf("%g [%d - %d]", stats::median(counts), min(counts), max(counts)),
                k - 1L, stats::median(ratios), seconds))
  }
}
