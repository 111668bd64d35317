# Two tones close in frequency: on a grid of frequency ratios and amplitude
# ratios, whether fif() and the peers separate them, that is give back
# each tone within 10% from two runs of adjacent parts that share no part
# (bench/components.R).  VMDecomp::vmd is told that there are two
# components.  Prints the map of each method and draws them all to a PNG
# (the first argument, or .build/two-tones.png).  Run through
# bench/two-tones, which installs the peers.
#   TWO_TONES_METHODS=regex   only the methods whose names match
args <- commandArgs(trailingOnly = TRUE)
png_file <- if (length(args) >= 1L) args[1L] else file.path(".build", "two-tones.png")
here <- dirname(sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE)))
source(file.path(here, "components.R"))
n <- 2000L
fast_period <- 20
ratios <- seq(0.3, 0.9, length.out = 10L)    # slow tone's frequency over the fast one's
amplitudes <- 10^seq(-1, 1, length.out = 5L)  # slow tone's amplitude over the fast one's
separated_below <- 10                         # % error of each tone
t <- seq_len(n) - 1

methods <- c(separating_methods, list(
  "VMDecomp::vmd K=2" = function(x) {
    u <- VMDecomp::vmd(x, alpha = 2000, tau = 0, K = 2, DC = FALSE, init = 1,
                       tol = 1e-7)$u
    if (nrow(u) == 2L) t(u) else u
  }
))
pick <- Sys.getenv("TWO_TONES_METHODS")
if (nzchar(pick)) methods <- methods[grepl(pick, names(methods))]

# The separation error of each cell for one method: rows amplitude ratios,
# columns frequency ratios.
method_map <- function(method) {
  map <- matrix(NA_real_, length(amplitudes), length(ratios))
  for (i in seq_along(amplitudes)) {
    for (j in seq_along(ratios)) {
      fast <- sin(2 * pi * t / fast_period)
      slow <- amplitudes[i] * sin(2 * pi * ratios[j] * t / fast_period + 0.3)
      parts <- unname(as.matrix(method(fast + slow)))
      map[i, j] <- separation_error(parts, fast, slow)
    }
  }
  map
}

cat(sprintf("two tones, %d samples, the fast one of period %g and amplitude 1: a cell is\n", n, fast_period))
cat(sprintf("separated (x) when both come back within %g%% from runs of adjacent parts\n", separated_below))
cat("that share no part; rows: the slow tone's amplitude over the fast one's,\n")
cat("columns: its frequency over the fast one's\n")
maps <- list()
for (m in names(methods)) {
  seconds <- system.time(maps[[m]] <- method_map(methods[[m]]))[["elapsed"]]
  separated <- maps[[m]] < separated_below
  cat(sprintf("\n%s: %d of %d separated (%.1f s)\n", m, sum(separated), length(separated), seconds))
  cat(sprintf("%8s %s\n", "a \\ r", paste(sprintf("%5.2f", ratios), collapse = " ")))
  for (i in rev(seq_along(amplitudes))) {
    cat(sprintf("%8.3g %s\n", amplitudes[i],
                paste(sprintf("%5s", ifelse(separated[i, ], "x", ".")), collapse = " ")))
  }
}

# The maps side by side: each cell's separation error, the separated ones
# dark.
dir.create(dirname(png_file), showWarnings = FALSE, recursive = TRUE)
grDevices::png(png_file, width = 300 * length(maps), height = 360, res = 100)
graphics::par(mfrow = c(1L, length(maps)), mar = c(4, 4, 3, 1))
for (m in names(maps)) {
  separated <- maps[[m]] < separated_below
  graphics::image(seq_along(ratios), seq_along(amplitudes), t(separated), zlim = c(0, 1),
                  col = c("grey90", "steelblue"), axes = FALSE,
                  xlab = "frequency ratio", ylab = "amplitude ratio",
                  main = sprintf("%s: %d/%d", m, sum(separated), length(separated)))
  graphics::axis(1L, at = seq_along(ratios), labels = sprintf("%.2f", ratios), cex.axis = 0.7)
  graphics::axis(2L, at = seq_along(amplitudes), labels = sprintf("%.3g", amplitudes),
                 cex.axis = 0.7, las = 1L)
  errors <- ifelse(is.finite(maps[[m]]), sprintf("%.0f", pmin(maps[[m]], 999)), "-")
  graphics::text(rep(seq_along(ratios), each = length(amplitudes)),
                 rep(seq_along(amplitudes), length(ratios)), errors, cex = 0.6)
}
invisible(grDevices::dev.off())
cat("\nmap drawn to", normalizePath(png_file), "(each cell: the larger tone's error in %)\n")
