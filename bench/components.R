# How well a decomposition's parts (IMFs and the residual, in order, as the
# columns of a matrix) give back a known component: sourced by
# bench/quality.R, bench/sweeps.R and bench/two_tones.R.

# fif() on both engines, with and without the spectrum's placement, and the
# EMD family's plain EMD, each returning its parts as the columns of a
# matrix: the IMFs, fastest first, then the residual.
separating_methods <- list(
  "fif(x)" = function(x) as.matrix(ONDO::fif(x, progress = FALSE)),
  "fif exact" = function(x) as.matrix(ONDO::fif(x, engine = "exact", progress = FALSE)),
  "fif spectrum" = function(x) {
    as.matrix(ONDO::fif(x, mask_placement = "spectrum", progress = FALSE))
  },
  "fif exact spectrum" = function(x) {
    as.matrix(ONDO::fif(x, engine = "exact", mask_placement = "spectrum", progress = FALSE))
  },
  "EMD::emd" = function(x) {
    d <- EMD::emd(x, seq_along(x))
    cbind(d$imf, d$residue)
  },
  "Rlibeemd::emd" = function(x) unclass(Rlibeemd::emd(x))
)

# Relative RMS error of an estimate of a component, in percent.
relative_error <- function(estimate, component) {
  100 * sqrt(sum((estimate - component)^2) / sum(component^2))
}

# Every run of adjacent parts among k, as the rows (first, last) of a
# matrix.
part_runs <- function(k) {
  do.call(rbind, lapply(seq_len(k), function(first) cbind(first, first:k)))
}

# The error of each run of part_runs() as an estimate of the component.
run_errors <- function(parts, component, runs = part_runs(ncol(parts))) {
  apply(runs, 1L, function(r) {
    relative_error(rowSums(parts[, r[1L]:r[2L], drop = FALSE]), component)
  })
}

# The best single part and the best run of adjacent parts for one
# component: their whole-record errors and the error of the best run over
# the outer 5% at each end, there relative to the component's mean square
# over the whole record (a burst may be 0 at the ends).
component_errors <- function(parts, component) {
  runs <- part_runs(ncol(parts))
  run_error <- run_errors(parts, component, runs)
  single <- run_error[runs[, 1L] == runs[, 2L]]
  best <- runs[which.min(run_error), ]
  m <- length(component)
  outer <- c(seq_len(ceiling(0.05 * m)), m + 1L - seq_len(ceiling(0.05 * m)))
  best_sum <- rowSums(parts[, best[1L]:best[2L], drop = FALSE])
  ends_error <- 100 * sqrt(mean((best_sum[outer] - component[outer])^2) /
                             mean(component^2))
  c(single = min(single), run = min(run_error), ends = ends_error)
}

# The larger of two components' errors from two runs of adjacent parts that
# share no part, the pair of runs chosen to make it least: how far the
# decomposition separates the two.
separation_error <- function(parts, first, second) {
  runs <- part_runs(ncol(parts))
  a <- run_errors(parts, first, runs)
  b <- run_errors(parts, second, runs)
  apart <- outer(runs[, 2L], runs[, 1L], `<`) | outer(runs[, 1L], runs[, 2L], `>`)
  worse <- outer(a, b, pmax)
  if (!any(apart)) return(Inf)
  min(worse[apart])
}
