# Scale changes nothing: for each signal of bench/quality_signals.R and
# each treatment of the ends, whether fif(2^k * x) is 2^k * fif(x) bit for
# bit over the finite range, and how far fif(c * x) / c is from fif(x) for
# other factors, relative to the signal's largest value.  Prints one row
# per signal and treatment; nothing is asserted.  Run through
# bench/magnitude.
#   MAGNITUDE_BOUNDARIES="predict periodic odd_taper"   treatments of the ends
source(file.path("bench", "quality_signals.R"))
boundaries <- strsplit(Sys.getenv("MAGNITUDE_BOUNDARIES", "predict periodic odd_taper"), " +")[[1L]]
powers <- c(-1000, -500, -100, 100, 500, 1000)
factors <- c(3, 1e-7, 1e250)

signals <- lapply(quality_signals(), function(s) as.double(s$x))
set.seed(3)
signals[["spike"]] <- replace(stats::rnorm(300), 150, 50)

# Whether d is reference scaled by `factor`, bit for bit.
scaled_exactly <- function(d, reference, factor) {
  identical(d$nimf, reference$nimf) &&
    identical(unclass(d$imfs), factor * unclass(reference$imfs)) &&
    identical(d$residual, factor * reference$residual)
}
# The powers 2^k that scale x exactly: within the finite range, and with
# no sample falling among the subnormal numbers, which lose bits.
exact_powers <- function(x) {
  powers[vapply(powers, function(k) identical(2^-k * (2^k * x), x), logical(1))]
}

cat("fif(x) against fif(2^k x) / 2^k (k = ", paste(powers, collapse = ", "),
    ", those that scale x exactly) and fif(c x) / c (c = ", paste(factors, collapse = ", "),
    "):\nbit-equal powers, the largest difference of any part over max |x|, and the factors whose IMF count differs\n",
    sep = "")
cat(sprintf("%-28s %-10s %6s %8s %12s  %s\n", "signal", "boundary", "IMFs", "2^k same",
            "c: largest", "counts differ"))
worst <- 0
for (name in names(signals)) {
  x <- signals[[name]]
  for (boundary in boundaries) {
    reference <- ONDO::fif(x, boundary = boundary, progress = FALSE)
    ks <- exact_powers(x)
    same <- vapply(ks, function(k) {
      scaled_exactly(ONDO::fif(2^k * x, boundary = boundary, progress = FALSE), reference, 2^k)
    }, logical(1))
    differ <- character(0)
    largest <- 0
    for (c in factors) {
      d <- ONDO::fif(c * x, boundary = boundary, progress = FALSE)
      if (d$nimf != reference$nimf) {
        differ <- c(differ, format(c))
        next
      }
      parts <- cbind(unclass(d$imfs), d$residual) / c - cbind(unclass(reference$imfs), reference$residual)
      largest <- max(largest, max(abs(parts)) / max(abs(x)))
    }
    worst <- max(worst, largest)
    cat(sprintf("%-28s %-10s %6d %8s %12.1e  %s\n", name, boundary, reference$nimf,
                sprintf("%d/%d", sum(same), length(ks)), largest,
                if (length(differ)) paste(differ, collapse = " ") else "-"))
  }
}
cat(sprintf("\nlargest difference under any other factor: %.1e of max |x|\n", worst))
