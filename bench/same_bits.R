# Whether two installed builds decompose alike, bit for bit: a table of
# signals, each with the default and the periodic treatment on 1, 2 and 8
# threads, and a joint record of 8 channels, decomposed by each build in a
# process of its own and compared with identical().
#   Rscript bench/same_bits.R LIB_A LIB_B
# Prints one line per case and the count of cases that differ.
args <- commandArgs(trailingOnly = TRUE)
here <- dirname(sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE)))

decompose_all <- function(lib, out) {
  library(ONDO, lib.loc = lib)
  source(file.path(here, "signals.R"))
  t <- seq_len(3000) / 3000
  signals <- list(
    noise_1e5 = bench_signal("noise", 1e5),
    noise_2e5_odd = bench_signal("noise", 2e5 + 1),
    chirp_1e5 = bench_signal("chirp", 1e5),
    tones = sin(2 * pi * 40 * t) + 0.3 * sin(2 * pi * 7 * t) + t,
    short = bench_signal("noise", 500))
  joint <- do.call(cbind, bench_set(8, 20000))
  results <- list()
  for (name in names(signals)) for (boundary in c("predict", "periodic"))
    for (threads in c(1, 2, 8)) {
      d <- fif(signals[[name]], boundary = boundary, threads = threads, progress = FALSE)
      results[[sprintf("%s %s %d", name, boundary, threads)]] <- unclass(d)[c("imfs", "residual", "iterations")]
    }
  for (threads in c(1, 2, 8)) {
    d <- fif(joint, joint = TRUE, threads = threads, progress = FALSE)
    results[[sprintf("joint8 predict %d", threads)]] <- unclass(d)[c("imfs", "residual", "iterations")]
  }
  saveRDS(results, out)
}

if (length(args) == 3 && args[1] == "--one") {
  decompose_all(args[2], args[3])
} else {
  files <- c(tempfile(fileext = ".rds"), tempfile(fileext = ".rds"))
  script <- file.path(here, "same_bits.R")
  for (i in 1:2) system2(file.path(R.home("bin"), "Rscript"), c(script, "--one", args[i], files[i]))
  a <- readRDS(files[1]); b <- readRDS(files[2])
  same <- mapply(identical, a, b[names(a)])
  for (case in names(a)) cat(sprintf("%-28s %s\n", case, if (same[[case]]) "same" else "DIFFERENT"))
  cat(sprintf("%d of %d cases differ\n", sum(!same), length(same)))
}
