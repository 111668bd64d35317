# significance(): its calibration on noise of the model (the share of IMFs
# called significant, per IMF number), its power on a tone in white noise,
# and the time of the null against decomposing the surrogates as one set.
# Prints tables; nothing is asserted.  Run with ONDO installed (bench/significance
# does).
#   SIGNIF_RECORDS=200    records per calibration and power row
#   SIGNIF_N=4096         their length
#   SIGNIF_SURROGATES=500 surrogates of each null (significance()'s default)
#   SIGNIF_BLOCK=20       white-noise calibration records tested against
#                         one null: a fresh one is drawn for each block, so
#                         that the shares measure the test rather than one
#                         null (the red model's records spread over the
#                         nulls of their fitted coefficients already)
#   SIGNIF_DENOISE=5      records of the denoising comparison (0 for none;
#                         EMD::emddenoise takes some 47 s a record)
#   SIGNIF_LOCKING=100    records of each phase-locking row (0 for none)
#   SIGNIF_SPEED="10000 1000"  length and surrogates of the timing ("" for none)
library(ONDO)
records <- as.integer(Sys.getenv("SIGNIF_RECORDS", "200"))
n <- as.integer(Sys.getenv("SIGNIF_N", "4096"))
surrogates <- as.integer(Sys.getenv("SIGNIF_SURROGATES", "500"))
block <- as.integer(Sys.getenv("SIGNIF_BLOCK", "20"))
speed <- as.integer(strsplit(Sys.getenv("SIGNIF_SPEED", "10000 1000"), " +")[[1L]])
level <- 0.95

decompose <- function(x) fif(x, progress = FALSE)
test <- function(d, noise, count = surrogates) {
  significance(d, noise = noise, level = level, surrogates = count, progress = FALSE)
}

forget_nulls <- function() rm(list = ls(ONDO:::null_cache), envir = ONDO:::null_cache)

# The share of IMFs called significant at each IMF number over the records
# drawn by `draw`, tested against `noise`, a fresh null for each `block`
# records.
calibration <- function(draw, noise, block = records, count = surrogates) {
  calls <- lapply(seq_len(records), function(i) {
    if ((i - 1L) %% block == 0L) forget_nulls()
    test(decompose(draw()), noise, count)$imfs$significant
  })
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

# The law of white noise's filter bank in the last null drawn: per IMF
# number, energy times period (relative to the variance) and the spread of
# its log against the square root of the share of the record that a period
# is, which an analytic band would take as constants.
print_bank_law <- function() {
  points <- get(ls(ONDO:::null_cache)[1L], ONDO:::null_cache)$points
  points <- points[is.finite(points$log_period), ]
  cat("white noise's filter bank (the last null):\n")
  cat(sprintf("  %4s %6s %9s %8s %12s %20s\n", "IMF", "count", "period", "E x T",
              "sd log(ExT)", "sd / sqrt(T / n)"))
  for (k in sort(unique(points$imf))) {
    same <- points[points$imf == k, ]
    if (nrow(same) < 20L) next
    law <- same$log_energy + same$log_period
    period <- exp(stats::median(same$log_period))
    cat(sprintf("  %4d %6d %9.1f %8.3f %12.3f %20.2f\n", k, nrow(same), period,
                exp(mean(law)), stats::sd(law), stats::sd(law) / sqrt(period / n)))
  }
  cat("\n")
}

if (records > 0L) {
  cat(sprintf("calibration: %d records of %d samples, %d surrogates, level %.2f\n\n",
              records, n, surrogates, level))
  set.seed(1)
  print_calibration(sprintf("white noise, white model (a null per %d records)", block),
                    calibration(function() rnorm(n), "white", block))
  print_bank_law()
  set.seed(8)
  print_calibration(sprintf("white noise, analytic band (surrogates = 0: IMFs of periods 10 to %d tested)",
                            n %/% 8L),
                    calibration(function() rnorm(n), "white", count = 0L))
  set.seed(2)
  ar1 <- function() as.vector(arima.sim(list(ar = 0.7), n))
  print_calibration("AR(1) 0.7, red model (coefficient fitted to each record)",
                    calibration(ar1, "red"))
  set.seed(3)
  print_calibration("AR(1) 0.7, white model (the wrong null: slow IMFs look significant)",
                    calibration(ar1, "white"))
}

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
if (records > 0L) {
  cat(sprintf("power: a tone of period 40 in white noise, %d records of %d samples\n",
              records, n))
  cat(sprintf("  %6s %22s %22s\n", "dB", "carrier significant %", "another significant %"))
  set.seed(4)
  for (db in c(-5, -10, -15, -20)) {
    p <- power(db)
    cat(sprintf("  %6d %22.1f %22.1f\n", db, 100 * p[["carrier"]], 100 * p[["others"]]))
  }
  cat("\n")

}

# Denoising a chirp plus a tone in white noise at 0 dB: the RMS error
# against the clean signal of denoise() (white model) and, when the peers
# are installed (bench/peers), of EMD::emddenoise with its defaults, on the
# same records (its cross-validation as in its own example).
denoise_records <- as.integer(Sys.getenv("SIGNIF_DENOISE", "5"))
if (denoise_records > 0L) {
  m <- 1024L
  t <- seq_len(m)
  clean <- sin(2 * pi * (0.01 * t + 0.04 * t^2 / (2 * m))) + 0.8 * sin(2 * pi * t / 64)
  emd <- requireNamespace("EMD", quietly = TRUE)
  # emddenoise() has no default for its cross-validation: that of its own
  # example, two folds of alternate samples and level 2.
  if (emd) folds <- EMD::cvtype(m, cv.kfold = 2, cv.random = FALSE)$cv.index
  set.seed(6)
  errors <- replicate(denoise_records, {
    x <- clean + rnorm(m, sd = sqrt(mean(clean^2)))
    rms <- function(y) sqrt(mean((as.vector(y) - clean)^2))
    c(noisy = rms(x),
      denoise = rms(denoise(decompose(x), surrogates = surrogates, progress = FALSE)),
      denoise_trend = rms(denoise(decompose(x), trend = TRUE, surrogates = surrogates,
                                  progress = FALSE)),
      emddenoise = if (emd) rms(EMD::emddenoise(x, cv.index = folds, cv.level = 2)$dxt) else NA)
  })
  cat(sprintf("denoising: a chirp (0.01 to 0.05 cycles per sample) plus a tone (period 64),\n"))
  cat(sprintf("white noise at 0 dB, %d records of %d samples: RMS error against the clean signal\n",
              denoise_records, m))
  cat(sprintf("  %-36s %8s %8s\n", "", "median", "mean"))
  for (row in rownames(errors)) {
    cat(sprintf("  %-36s %8.3f %8.3f\n", row, stats::median(errors[row, ]), mean(errors[row, ])))
  }
  if (emd) {
    cat(sprintf("  denoise() below emddenoise in %d of %d records\n",
                sum(errors["denoise", ] < errors["emddenoise", ]), denoise_records))
  }
  cat("\n")
}

# Phase locking against its chance level: pairs of independent random
# walks (1,860 samples, as the four markets), where any pair marked is a
# false alarm; and three channels sharing a rhythm of period 40, each with
# one of its own (periods 9, 15, 150) and noise at 20 dB (as bench/joint),
# where the IMF nearest the shared rhythm should be marked for every pair.
locking_records <- as.integer(Sys.getenv("SIGNIF_LOCKING", "100"))
if (locking_records > 0L) {
  set.seed(7)
  walks <- replicate(locking_records, {
    x <- apply(matrix(rnorm(1860 * 2), 1860), 2L, cumsum)
    p <- phase_locking(fif(x, joint = TRUE, progress = FALSE), progress = FALSE)
    marked <- !is.na(attr(p, "chance")[2L, 1L, ]) & unclass(p)[2L, 1L, ] > attr(p, "chance")[2L, 1L, ]
    c(pairs = length(marked), marked = sum(marked))
  })
  cat(sprintf("phase locking: %d pairs of independent random walks of 1,860 samples, level 0.95\n",
              locking_records))
  cat(sprintf("  IMF pairs marked as locked: %d of %d (%.1f%%)\n", sum(walks["marked", ]),
              sum(walks["pairs", ]), 100 * sum(walks["marked", ]) / sum(walks["pairs", ])))
  t <- seq_len(2000)
  shared_marked <- replicate(locking_records, {
    shared <- sin(2 * pi * t / 40 + runif(1, 0, 2 * pi))
    x <- shared + sapply(c(9, 15, 150), function(p) sin(2 * pi * t / p + runif(1, 0, 2 * pi)))
    x <- x + matrix(rnorm(3 * 2000, sd = sqrt(mean(x^2) / 100)), 2000)
    d <- fif(x, joint = TRUE, progress = FALSE)
    k <- which.max(abs(crossprod(d$imfs[, , 1L], shared)))
    p <- phase_locking(d, progress = FALSE)
    chance <- attr(p, "chance")[, , k]
    all((unclass(p)[, , k] > chance)[lower.tri(chance)], na.rm = FALSE)
  })
  cat(sprintf("  a shared rhythm in three channels (as bench/joint): its IMF marked for every pair in %d of %d records\n\n",
              sum(shared_marked), locking_records))
}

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
