# significance(): its calibration on noise of the model (the share of IMFs
# called significant, per IMF number), its power on a tone in white noise,
# and the time of the null against decomposing the surrogates as one set.
# Prints tables; nothing is asserted.  Run with ONDO installed (bench/significance
# does).
#   SIGNIF_RECORDS=200    records per calibration and power row
#   SIGNIF_N=4096         their length
#   SIGNIF_SURROGATES=500 surrogates of each null (significance()'s default)
#   SIGNIF_SPEED="10000 1000"  length and surrogates of the timing ("" for none)
library(ONDO)
records <- as.integer(Sys.getenv("SIGNIF_RECORDS", "200"))
n <- as.integer(Sys.getenv("SIGNIF_N", "4096"))
surrogates <- as.integer(Sys.getenv("SIGNIF_SURROGATES", "500"))
speed <- as.integer(strsplit(Sys.getenv("SIGNIF_SPEED", "10000 1000"), " +")[[1L]])
level <- 0.95

decompose <- function(x) fif(x, progress = FALSE)
test <- function(d, noise) {
  significance(d, noise = noise, level = level, surrogates = surrogates,
               progress = FALSE)
}

# The share of IMFs called significant at each IMF number over the records
# drawn by `draw`, tested against `noise`.
calibration <- function(draw, noise) {
  calls <- lapply(seq_len(records), function(i) test(decompose(draw()), noise)$imfs$significant)
  imfs <- max(lengths(calls))
  counts <- vapply(seq_len(imfs), function(k) sum(vapply(calls, function(s) length(s) >= k, TRUE)), 1)
  shares <- vapply(seq_len(imfs), function(k) {
    mean(unlist(lapply(calls, function(s) if (length(s) >= k) s[k])))
  }, 1)
  list(shares = shares, counts = counts, all = mean(unlist(calls)))
}

print_calibration <- function(title, result) {
  cat(title, "\n")
  cat(sprintf("  %-10s %s\n", "IMF", paste(sprintf("%6d", seq_along(result$shares)), collapse = "")))
  cat(sprintf("  %-10s %s\n", "records", paste(sprintf("%6d", result$counts), collapse = "")))
  cat(sprintf("  %-10s %s\n", "share %", paste(sprintf("%6.1f", 100 * result$shares), collapse = "")))
  cat(sprintf("  all IMFs: %.1f%%\n\n", 100 * result$all))
}

cat(sprintf("calibration: %d records of %d samples, %d surrogates, level %.2f\n\n",
            records, n, surrogates, level))
set.seed(1)
print_calibration("white noise, white model",
                  calibration(function() rnorm(n), "white"))
set.seed(2)
ar1 <- function() as.vector(arima.sim(list(ar = 0.7), n))
print_calibration("AR(1) 0.7, red model (coefficient fitted to each record)",
                  calibration(ar1, "red"))
set.seed(3)
print_calibration("AR(1) 0.7, white model (the wrong null: slow IMFs look significant)",
                  calibration(ar1, "white"))

# A tone of period 40 at `db` dB below white noise of unit variance: the
# share of records in which the IMF with the most of the tone (the largest
# covariance with it) is significant, and in which any other IMF is.
power <- function(db) {
  t <- seq_len(n)
  hits <- replicate(records, {
    tone <- sqrt(2 * 10^(db / 10)) * sin(2 * pi * t / 40 + runif(1, 0, 2 * pi))
    d <- decompose(tone + rnorm(n))
    carrier <- which.max(abs(crossprod(as.matrix(d$imfs), tone)))
    s <- test(d, "white")$imfs$significant
    c(carrier = s[carrier], others = any(s[-carrier]))
  })
  rowMeans(hits)
}
cat(sprintf("power: a tone of period 40 in white noise, %d records of %d samples\n",
            records, n))
cat(sprintf("  %6s %22s %22s\n", "dB", "carrier significant %", "another significant %"))
set.seed(4)
for (db in c(-5, -10, -15, -20)) {
  p <- power(db)
  cat(sprintf("  %6d %22.1f %22.1f\n", db, 100 * p[["carrier"]], 100 * p[["others"]]))
}
cat("\n")

if (length(speed) == 2L) {
  m <- speed[1L]
  count <- speed[2L]
  set.seed(5)
  d <- decompose(rnorm(m))
  set_time <- system.time(fif(matrix(rnorm(m * count), m), progress = FALSE))[["elapsed"]]
  first <- system.time(significance(d, surrogates = count, progress = FALSE))[["elapsed"]]
  second <- system.time(significance(decompose(rnorm(m)), surrogates = count,
                                     progress = FALSE))[["elapsed"]]
  cat(sprintf("speed: a record of %d samples, %d surrogates\n", m, count))
  cat(sprintf("  %-44s %8.2f s\n", "the surrogates decomposed as one set", set_time))
  cat(sprintf("  %-44s %8.2f s (%.2fx the set)\n", "significance(), first test", first,
              first / set_time))
  cat(sprintf("  %-44s %8.2f s (decomposing the record included)\n",
              "significance(), second record of that length", second))
}
