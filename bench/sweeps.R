# Components whose frequency sweeps, each beside a steady tone: how well
# fif() and the EMD family give back each component, from the best run of
# adjacent parts (bench/components.R).  Prints one row per signal and
# method, then the weaker component's error against the best peer's.  Run
# through bench/sweeps, which installs the peers.
#   SWEEPS_N=3000          samples
#   SWEEPS_METHODS=regex   only the methods whose names match
here <- dirname(sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE)))
source(file.path(here, "components.R"))
n <- as.integer(Sys.getenv("SWEEPS_N", "3000"))
t <- seq_len(n) - 1

# A sine whose frequency (cycles/sample) follows f(t), its phase the running
# sum of f.
swept <- function(f, amplitude = 1) amplitude * sin(2 * pi * cumsum(c(0, f[-n])))
linear <- function(from, to) from + (to - from) * t / n
exponential <- function(from, to) from * (to / from)^(t / n)
sinusoidal <- function(centre, swing, period) centre + swing * sin(2 * pi * t / period)
tone <- function(period, amplitude = 1) amplitude * sin(2 * pi * t / period + 0.3)

signals <- list(
  "linear 0.015-0.035 + tone 350" = list(sweep = swept(linear(0.015, 0.035)), tone = tone(350, 0.8)),
  "exponential 0.01-0.08 + tone 600" = list(sweep = swept(exponential(0.01, 0.08)), tone = tone(600, 0.8)),
  "linear 0.02-0.08 + tone 200" = list(sweep = swept(linear(0.02, 0.08)), tone = tone(200, 0.8)),
  "exponential 0.06-0.03 + tone 150" = list(sweep = swept(exponential(0.06, 0.03)), tone = tone(150, 0.8)),
  "sinusoidal 0.015-0.045 + tone 250" = list(sweep = swept(sinusoidal(0.03, 0.015, 1000)), tone = tone(250, 0.8)),
  "linear 0.02-0.06 + tone 6" = list(sweep = swept(linear(0.02, 0.06)), tone = tone(6, 0.5)),
  "linear 0.015-0.035 + tone 350, 20 dB" = list(sweep = swept(linear(0.015, 0.035)), tone = tone(350, 0.8))
)
signals <- lapply(signals, function(components) {
  x <- Reduce(`+`, components)
  list(x = x, components = components)
})
noisy <- grep("dB$", names(signals))
set.seed(36)
for (s in noisy) {
  x <- signals[[s]]$x
  signals[[s]]$x <- x + stats::rnorm(n, sd = stats::sd(x) / 10)
}

methods <- c(separating_methods,
             list("Rlibeemd::ceemdan" = function(x) unclass(Rlibeemd::ceemdan(x))))
pick <- Sys.getenv("SWEEPS_METHODS")
if (nzchar(pick)) methods <- methods[grepl(pick, names(methods))]

cat(sprintf("a sweeping component beside a tone, %d samples: relative RMS error of each\n", n))
cat("component in %, from the best run of adjacent parts\n")
cat(sprintf("%-36s %-18s %5s %8s %8s %8s\n", "signal", "method", "parts", "sweep", "tone", "seconds"))
weak <- matrix(NA_real_, length(signals), length(methods),
               dimnames = list(names(signals), names(methods)))
for (s in names(signals)) {
  signal <- signals[[s]]
  energy <- vapply(signal$components, function(v) sum(v^2), 0)
  for (m in names(methods)) {
    seconds <- system.time(parts <- unname(as.matrix(methods[[m]](signal$x))))[["elapsed"]]
    errors <- vapply(signal$components, function(v) component_errors(parts, v)[["run"]], 0)
    weak[s, m] <- errors[[which.min(energy)]]
    cat(sprintf("%-36s %-18s %5d %8.3f %8.3f %8.2f\n", s, m, ncol(parts), errors[["sweep"]],
                errors[["tone"]], seconds))
  }
}

peer_names <- names(methods)[!grepl("^fif", names(methods))]
if (length(peer_names) > 0L) {
  best_peer <- apply(weak[, peer_names, drop = FALSE], 1L, min)
  cat("\nweaker component: error over the best peer's (",
      paste(peer_names, collapse = ", "), ")\n", sep = "")
  cat(sprintf("%-36s %s\n", "signal", paste(sprintf("%20s", names(methods)[grepl("^fif", names(methods))]), collapse = "")))
  for (s in names(signals)) {
    ratio <- weak[s, grepl("^fif", colnames(weak))] / best_peer[[s]]
    cat(sprintf("%-36s %s\n", s, paste(sprintf("%19.2fx", ratio), collapse = "")))
  }
  for (m in names(methods)[grepl("^fif", names(methods))]) {
    ratio <- weak[, m] / best_peer
    cat(sprintf("%s: best on %d of %d, within 1.1x of the best peer on %d\n", m,
                sum(ratio <= 1), length(ratio), sum(ratio <= 1.1)))
  }
}
