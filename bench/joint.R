# Joint decompositions: alignment of a shared rhythm across channels, phase
# locking, and the time of 16 channels jointly against one by one.  Prints
# tables; nothing is asserted.  Run with ONDO installed (bench/joint does).
#   Rscript bench/joint.R [draws] [speed rounds]
library(ONDO)
args <- commandArgs(trailingOnly = TRUE)
draws <- if (length(args) >= 1L) as.integer(args[1L]) else 50L
rounds <- if (length(args) >= 2L) as.integer(args[2L]) else 3L
n <- 2000L
t <- seq_len(n)

# Three channels: a shared rhythm (period 40, amplitude 1) plus one of each
# channel's own (periods 9, 15 and 150, amplitude 1) and white noise at
# 20 dB below the channel's signal power; random phases.
record <- function() {
  shared <- sin(2 * pi * t / 40 + runif(1, 0, 2 * pi))
  own <- sapply(c(9, 15, 150), function(p) sin(2 * pi * t / p + runif(1, 0, 2 * pi)))
  x <- shared + own
  x <- x + matrix(rnorm(3 * n, sd = sqrt(mean(x^2) / 100)), n)
  colnames(x) <- c("own9", "own15", "own150")
  list(x = x, shared = shared)
}

# Per channel, the IMF closest to the shared rhythm and its relative RMS
# error; imfs is a list of one samples x IMFs matrix per channel.
closest <- function(imfs, shared) {
  t(vapply(imfs, function(m) {
    errors <- apply(m, 2L, function(imf) sqrt(mean((imf - shared)^2) / mean(shared^2)))
    c(imf = which.min(errors), error = min(errors))
  }, c(imf = 0, error = 0)))
}
joint_imfs <- function(d) lapply(seq_len(dim(d$imfs)[3L]), function(j) d$imfs[, , j])
alone_imfs <- function(x) lapply(seq_len(ncol(x)), function(j) unclass(fif(x[, j], progress = FALSE)$imfs))
aligned <- function(found) length(unique(found[, "imf"])) == 1L && all(found[, "error"] <= 0.05)

set.seed(2026)
first <- record()
d <- fif(first$x, joint = TRUE, progress = FALSE)
joint <- closest(joint_imfs(d), first$shared)
alone <- closest(alone_imfs(first$x), first$shared)
cat("alignment: three channels of", n, "samples, a shared rhythm of period 40 plus",
    "periods 9, 15, 150 of their own, noise at 20 dB (seed 2026)\n")
cat("  the IMF closest to the shared rhythm and its relative RMS error\n")
cat(sprintf("  %-8s %14s %10s %18s %10s\n", "channel", "joint IMF", "error",
            "one by one IMF", "error"))
for (j in seq_len(3L)) {
  cat(sprintf("  %-8s %14d %9.2f%% %18d %9.2f%%\n", colnames(first$x)[j],
              joint[j, "imf"], 100 * joint[j, "error"], alone[j, "imf"],
              100 * alone[j, "error"]))
}
cat(sprintf("  IMFs: joint %d; one by one %s\n", d$nimf,
            paste(vapply(alone_imfs(first$x), ncol, 1L), collapse = ", ")))

# The mask rules fif() could take: of the half-lengths the rule gives for
# the channels, the shortest (fif()'s), the median or the longest.
controls <- ONDO:::decomposition_controls(Inf, 1e-4, 200, 1.6, 1.3, "fft", FALSE)
controls$boundary <- "predict"
controls$threads <- as.integer(parallelly::availableCores())
by_rule <- function(x, rule) ONDO:::decompose_joint(x, controls, rule)
results <- replicate(draws, {
  r <- record()
  j <- closest(joint_imfs(fif(r$x, joint = TRUE, progress = FALSE)), r$shared)
  a <- closest(alone_imfs(r$x), r$shared)
  median_rule <- closest(joint_imfs(by_rule(r$x, "median")), r$shared)
  longest_rule <- closest(joint_imfs(by_rule(r$x, "longest")), r$shared)
  c(joint = aligned(j), joint_error = max(j[, "error"]),
    alone_same = length(unique(a[, "imf"])) == 1L, alone = aligned(a),
    alone_error = max(a[, "error"]),
    median = aligned(median_rule), median_error = max(median_rule[, "error"]),
    longest = aligned(longest_rule), longest_error = max(longest_rule[, "error"]))
})
cat(sprintf("  %d random draws: aligned (same IMF, error <= 5%% in each) jointly %.0f%%, median worst error %.2f%%;\n",
            draws, 100 * mean(results["joint", ]), 100 * stats::median(results["joint_error", ])))
cat(sprintf("  one by one: same IMF number in every channel %.0f%%, aligned %.0f%%, median worst error %.2f%%\n",
            100 * mean(results["alone_same", ]), 100 * mean(results["alone", ]),
            100 * stats::median(results["alone_error", ])))
cat("  jointly with another mask rule (the median or the longest of the channels' half-lengths):\n")
cat(sprintf("    median: aligned %.0f%%, median worst error %.2f%%; longest: aligned %.0f%%, median worst error %.2f%%\n\n",
            100 * mean(results["median", ]), 100 * stats::median(results["median_error", ]),
            100 * mean(results["longest", ]), 100 * stats::median(results["longest_error", ])))

set.seed(7)
m <- 4000L
s <- seq_len(m)
x <- cbind(lead = sin(2 * pi * s / 50), lag = sin(2 * pi * (s - 7) / 50),
           noise1 = rnorm(m), noise2 = rnorm(m))
x[, 1:2] <- x[, 1:2] + rnorm(2L * m, sd = 0.1)
d <- fif(x, joint = TRUE, progress = FALSE)
p <- phase_locking(d)
band <- which.max(apply(d$imfs[, , "lead"], 2L, var))
shares <- subset(summary(d)$components, signal %in% c("noise1", "noise2"))
carried <- with(shares, tapply(variance >= 5, component, all))[paste0("IMF", seq_len(d$nimf))]
cat("phase locking: a rhythm of period 50 in two channels 7 samples apart, and two",
    "unrelated white noises,", m, "samples (seed 7)\n")
cat(sprintf("  lead-lag in IMF%d (the rhythm's): %.3f\n", band, p["lead", "lag", band]))
cat(sprintf("  noise1-noise2 in the IMFs carrying 5%% or more of both noises' variance (%s): at most %.3f\n\n",
            paste(names(which(carried)), collapse = ", "), max(p["noise1", "noise2", carried])))

set.seed(16)
big <- matrix(rnorm(16 * 1e5), ncol = 16)
timed <- function(expr) system.time(expr)[["elapsed"]]
times <- matrix(NA_real_, rounds, 3L, dimnames = list(NULL, c("joint", "one by one", "set")))
for (r in seq_len(rounds)) {
  times[r, "joint"] <- timed(fif(big, joint = TRUE, progress = FALSE))
  times[r, "one by one"] <- timed(for (j in 1:16) fif(big[, j], progress = FALSE))
  times[r, "set"] <- timed(fif(big, progress = FALSE))
}
best <- apply(times, 2L, min)
joint <- fif(big, joint = TRUE, progress = FALSE)
alone <- lapply(1:16, function(j) fif(big[, j], progress = FALSE))
cat(sprintf("speed: 16 channels of white noise, 10^5 samples each, %d threads, best of %d (alternating)\n",
            as.integer(parallelly::availableCores()), rounds))
cat(sprintf("  joint %.2f s; one by one (a loop of fif()) %.2f s; as a set (fif(x)) %.2f s; joint / one by one %.2fx\n",
            best[["joint"]], best[["one by one"]], best[["set"]], best[["joint"]] / best[["one by one"]]))
cat(sprintf("  work: joint %d IMFs x 16 channels = %d channel-IMFs, %d filter iterations per channel;\n",
            joint$nimf, 16L * joint$nimf, sum(joint$iterations)))
cat(sprintf("  one by one %d to %d IMFs, %d channel-IMFs in all, %.0f filter iterations per channel on average\n",
            min(vapply(alone, `[[`, 1L, "nimf")), max(vapply(alone, `[[`, 1L, "nimf")),
            sum(vapply(alone, `[[`, 1L, "nimf")),
            mean(vapply(alone, function(d) sum(d$iterations), 1))))
