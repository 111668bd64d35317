# The FFT engine against the exact engine on a table of signals of up to
# 4096 samples: tones, chirps, noise, trends, AM-FM, bursts and lengths with
# large prime factors.  For each signal: the IMF counts, whether every IMF
# took the same number of filter iterations, and the largest difference of
# the IMFs and the residual relative to max|x|.  Where the counts differ,
# the first IMF that differs and how (its mask length: an extremum count
# came out differently; its iterations: the convergence test decided
# differently).  For an IMF whose iterations differ, the convergence ratios
# of that IMF in long double (bench/convergence_ratios.cpp, built by
# bench/fft into .build/bench) show what decided.  Prints the table and a
# summary; asserts nothing.  Both engines run with the specified controls
# (the samples as they are, tolerance 0.001, growth 1.1), which
# bench/convergence_ratios.cpp assumes: a boundary treatment is the same R
# code in front of either engine, and would double the exact engine's
# length.
#   Rscript bench/agreement.R [csv]     (writes the table to csv too)
suppressPackageStartupMessages(library(ONDO))

agreement_signals <- function() {
  set.seed(20261217)
  s <- list()
  add <- function(name, x) s[[name]] <<- x
  t_of <- function(n) (0:(n - 1)) / n
  for (n in c(512, 2048, 4096)) {
    t <- t_of(n)
    add(sprintf("tone-%d", n), sin(2 * pi * 37 * t))
    add(sprintf("two-tones-%d", n), sin(2 * pi * 50 * t) + 0.5 * sin(2 * pi * 6 * t))
    add(sprintf("three-tones-%d", n),
        sin(2 * pi * 200 * t) + 0.8 * sin(2 * pi * 31 * t) + 0.3 * sin(2 * pi * 3 * t))
    add(sprintf("chirp-linear-%d", n), sin(2 * pi * (2 * t + 0.05 * n * t^2)))
    add(sprintf("chirp-exp-%d", n), sin(2 * pi * 3 * (exp(4 * t) - 1)))
    add(sprintf("chirp-tone-trend-%d", n),
        sin(2 * pi * (5 + 0.02 * n * t) * t) + 0.5 * sin(2 * pi * 12 * t) + 2 * t)
    add(sprintf("noise-%d", n), stats::rnorm(n))
    add(sprintf("noise-uniform-%d", n), stats::runif(n) - 0.5)
    add(sprintf("random-walk-%d", n), cumsum(stats::rnorm(n)))
    add(sprintf("trend-linear-%d", n), 3 * t + sin(2 * pi * 25 * t))
    add(sprintf("trend-quadratic-%d", n), 10 * (t - 0.3)^2 + 0.4 * sin(2 * pi * 60 * t))
    add(sprintf("trend-exp-tones-%d", n), exp(2 * t) + sin(2 * pi * 90 * t) + 0.2 * sin(2 * pi * 9 * t))
    add(sprintf("am-fm-%d", n),
        (1 + 0.5 * cos(2 * pi * 3 * t)) * sin(2 * pi * (40 * t + 3 * sin(2 * pi * 2 * t))))
    add(sprintf("am-fm-two-%d", n),
        (1 + 0.7 * sin(2 * pi * 2 * t)) * cos(2 * pi * 80 * t + 5 * sin(2 * pi * 4 * t)) +
          0.6 * sin(2 * pi * 10 * t))
    add(sprintf("bursts-%d", n),
        exp(-((t - 0.3) / 0.03)^2) * sin(2 * pi * 150 * t) +
          exp(-((t - 0.7) / 0.05)^2) * sin(2 * pi * 40 * t))
    add(sprintf("impulses-noise-%d", n),
        replace(0.05 * stats::rnorm(n), round(n * c(0.2, 0.55, 0.8)), c(5, -3, 4)))
  }
  # Lengths with large prime factors, where the transforms cost most.
  for (n in c(997, 2039 * 2, 1361 * 3, 4093)) {
    t <- t_of(n)
    add(sprintf("prime-noise-%d", n), stats::rnorm(n))
    add(sprintf("prime-chirp-%d", n), sin(2 * pi * (3 * t + 0.04 * n * t^2)) + t)
    add(sprintf("prime-tones-%d", n), sin(2 * pi * 41 * t) + 0.7 * sin(2 * pi * 5.5 * t))
  }
  s
}

# The first IMF whose mask length or iterations differ, said in words, with
# the IMF's number and the powers the engines stopped at when it is the
# iterations.
first_difference <- function(fast, exact) {
  k <- seq_len(min(fast$nimf, exact$nimf))
  mask <- which(fast$mask_length[k] != exact$mask_length[k])
  iter <- which(fast$iterations[k] != exact$iterations[k])
  first <- min(c(mask, iter, Inf))
  if (!is.finite(first)) {
    return(sprintf("IMF counts %d vs %d after identical IMFs: the last extremum count",
                   fast$nimf, exact$nimf))
  }
  if (first %in% mask) {
    sprintf("IMF %d: mask half-length %g vs %g (the residual's extremum count)",
            first, fast$mask_length[first], exact$mask_length[first])
  } else {
    structure(sprintf("IMF %d: %d (fft) vs %d (exact) iterations (the convergence test)",
                      first, fast$iterations[first], exact$iterations[first]),
              imf = first, powers = range(fast$iterations[first], exact$iterations[first]))
  }
}

ratios_tool <- file.path(".build", "bench", "bench_convergence_ratios")

# The long-double convergence ratios of IMF `imf` of x around the powers
# where the engines stopped.
show_ratios <- function(x, imf, powers) {
  if (!file.exists(ratios_tool)) {
    cat("    (build", ratios_tool, "to see the convergence ratios)\n")
    return(invisible())
  }
  path <- tempfile(fileext = ".bin")
  writeBin(as.double(x), path)
  out <- system2(ratios_tool, c(path, imf, max(1, powers[1] - 2), powers[2] + 1),
                 stdout = TRUE)
  # The powers around each engine's stop and around the true crossing.
  fields <- strsplit(trimws(out), " +")
  F <- suppressWarnings(as.integer(vapply(fields, `[`, "", 1)))
  above <- suppressWarnings(as.numeric(vapply(fields, function(f) f[3], "")))
  crossing <- F[which(!is.na(F) & above <= 0)[1]]
  keep <- is.na(F) | F %in% c(powers[1] + -1:1, crossing + -1:0, powers[2] + -1:1)
  cat(paste0("    ", out[keep]), sep = "\n")
}

differences <- list()

specified_fif <- function(x, engine) {
  fif(x, engine = engine, boundary = "periodic", tolerance = 0.001,
      growth_factor = 1.1, progress = FALSE)
}

compare <- function(name, x) {
  exact_time <- system.time(exact <- specified_fif(x, "exact"))[["elapsed"]]
  fast_time <- system.time(fast <- specified_fif(x, "fft"))[["elapsed"]]
  same <- fast$nimf == exact$nimf && identical(fast$iterations, exact$iterations) &&
    identical(fast$mask_length, exact$mask_length)
  scale <- max(abs(x))
  diff <- if (fast$nimf == exact$nimf) {
    max(abs(fast$imfs - exact$imfs), abs(fast$residual - exact$residual)) / scale
  } else NA_real_
  why <- if (same) "" else first_difference(fast, exact)
  if (!same) differences[[name]] <<- list(x = x, why = why)
  data.frame(signal = name, n = length(x), nimf_fft = fast$nimf,
             nimf_exact = exact$nimf, same_counts = same, max_diff = diff,
             exact_s = exact_time, fft_s = fast_time, why = as.vector(why),
             stringsAsFactors = FALSE)
}

args <- commandArgs(trailingOnly = TRUE)
signals <- agreement_signals()
rows <- do.call(rbind, Map(compare, names(signals), signals))
rownames(rows) <- NULL
if (length(args) >= 1) utils::write.csv(rows, args[1], row.names = FALSE)

shown <- rows
shown$max_diff <- ifelse(is.na(shown$max_diff), "-", sprintf("%.1e", shown$max_diff))
shown$exact_s <- sprintf("%.2f", shown$exact_s)
shown$fft_s <- sprintf("%.3f", shown$fft_s)
print(shown[, c("signal", "n", "nimf_fft", "nimf_exact", "same_counts", "max_diff",
                "exact_s", "fft_s")], row.names = FALSE)

agreeing <- rows[rows$same_counts, ]
cat(sprintf("\n%d signals; same IMF count and per-IMF iterations on %d (%.1f%%)\n",
            nrow(rows), nrow(agreeing), 100 * nrow(agreeing) / nrow(rows)))
cat(sprintf("largest difference there: %.2e x max|x| (bound 1e-10)\n",
            max(agreeing$max_diff)))
differing <- rows[!rows$same_counts, ]
if (nrow(differing) > 0) {
  cat("\nsignals that differ:\n")
  for (i in seq_len(nrow(differing))) {
    cat(sprintf("  %-24s %s%s\n", differing$signal[i], differing$why[i],
                if (is.na(differing$max_diff[i])) "" else
                  sprintf("; largest difference %.1e x max|x|", differing$max_diff[i])))
    d <- differences[[differing$signal[i]]]
    if (!is.null(attr(d$why, "imf"))) show_ratios(d$x, attr(d$why, "imf"), attr(d$why, "powers"))
  }
}
