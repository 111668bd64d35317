# How well each boundary treatment of fif() and each EMD-family peer
# recovers the known components of bench/quality_signals.R.  Prints one
# table row per signal and method, then a summary against the goals;
# writes every figure to a CSV file (the first argument, or
# .build/quality.csv).  Run through bench/quality, which installs the
# peers.
args <- commandArgs(trailingOnly = TRUE)
csv_file <- if (length(args) >= 1L) args[1L] else file.path(".build", "quality.csv")
here <- dirname(sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE)))
source(file.path(here, "quality_signals.R"))
source(file.path(here, "components.R"))
n <- as.integer(Sys.getenv("QUALITY_N", "1000"))
signals <- quality_signals(n)
only <- Sys.getenv("QUALITY_SIGNALS")
if (nzchar(only)) signals <- signals[grepl(only, names(signals))]

# Each method returns its components as the columns of a matrix: the
# IMFs, fastest first, then the residual.
fif_method <- function(boundary, controls = list()) {
  function(x) {
    as.matrix(do.call(ONDO::fif, c(list(x, boundary = boundary, progress = FALSE),
                                   controls)))
  }
}
peers <- list(
  "EMD::emd" = function(x) {
    d <- EMD::emd(as.vector(x), seq_along(x))
    cbind(d$imf, d$residue)
  },
  "Rlibeemd::emd" = function(x) unclass(Rlibeemd::emd(as.vector(x))),
  "Rlibeemd::eemd" = function(x) unclass(Rlibeemd::eemd(as.vector(x))),
  "Rlibeemd::ceemdan" = function(x) unclass(Rlibeemd::ceemdan(as.vector(x))),
  "hht::Sig2IMF" = function(x) {
    d <- hht::Sig2IMF(as.vector(x), seq_along(x))
    cbind(d$imf, d$residue)
  }
)
treatments <- ONDO:::boundary_treatments
default_method <- paste0("fif ", treatments[1L])
combined <- function(x) as.matrix(ONDO::combine(ONDO::fif(x, progress = FALSE)))
# The default treatment with other tolerances and growth factors.
variants <- expand.grid(tolerance = c(1e-3, 1e-4, 1e-5), growth_factor = c(1.1, 1.3, 1.5))
defaults <- formals(ONDO::fif)
variants <- variants[!(variants$tolerance == defaults$tolerance &
                         variants$growth_factor == defaults$growth_factor), ]
variant_controls <- lapply(seq_len(nrow(variants)), function(i) as.list(variants[i, ]))
methods <- c(setNames(lapply(treatments, fif_method), paste0("fif ", treatments)),
             setNames(list(combined), paste0(default_method, " + combine")),
             setNames(list(fif_method(treatments[1L], list(mask_placement = "spectrum"))),
                      paste0(default_method, " spectrum")),
             setNames(lapply(variant_controls, fif_method, boundary = treatments[1L]),
                      sprintf("%s t=%g g=%g", default_method, variants$tolerance,
                              variants$growth_factor)),
             peers)
pick <- Sys.getenv("QUALITY_METHODS")
if (nzchar(pick)) methods <- methods[grepl(pick, names(methods))]

# Orthogonality index of the IMFs: the cross terms of the square of their
# sum over the square of their sum (0 for orthogonal IMFs).
orthogonality_index <- function(imfs) {
  if (ncol(imfs) < 2L) return(0)
  total <- rowSums(imfs)
  (sum(total^2) - sum(imfs^2)) / sum(total^2)
}

# The largest swing (max - min) of the fastest IMF that carries at least
# 0.1% of the energy in the outer 5% at either end, over its swing in
# between.
end_swing_ratio <- function(imfs, significant) {
  if (!any(significant)) return(NA_real_)
  f <- imfs[, which(significant)[1L]]
  m <- length(f)
  e <- ceiling(0.05 * m)
  swing <- function(at) diff(range(f[at]))
  max(swing(seq_len(e)), swing(m + 1L - seq_len(e))) / swing((e + 1L):(m - e))
}

evaluate <- function(signal_name, method_name) {
  signal <- signals[[signal_name]]
  x <- signal$x
  seconds <- system.time(parts <- methods[[method_name]](x))[["elapsed"]]
  parts <- unname(as.matrix(parts))
  imfs <- parts[, -ncol(parts), drop = FALSE]
  centred <- sum((x - mean(x))^2)
  components <- signal$components
  # The weaker component first.
  components <- components[order(vapply(components, function(c) sum(c^2), 0))]
  errors <- lapply(components, component_errors, parts = parts)
  significant <- colSums(imfs^2) >= 0.001 * centred
  row <- data.frame(signal = signal_name, method = method_name,
                    nimf = ncol(imfs), significant = sum(significant),
                    orthogonality = orthogonality_index(imfs),
                    end_swing = end_swing_ratio(imfs, significant), seconds = seconds)
  for (i in seq_along(errors)) {
    role <- c("weak", "strong")[i]
    row[[paste0(role)]] <- names(components)[i]
    for (what in names(errors[[i]])) row[[paste(role, what, sep = "_")]] <- errors[[i]][[what]]
  }
  row
}

rows <- list()
for (s in names(signals)) {
  for (m in names(methods)) rows[[length(rows) + 1L]] <- evaluate(s, m)
  cat(".", file = stderr())
}
cat("\n", file = stderr())
all_columns <- unique(unlist(lapply(rows, names)))
results <- do.call(rbind, lapply(rows, function(r) {
  r[setdiff(all_columns, names(r))] <- NA
  r[all_columns]
}))
# The component columns hold NA for a signal without known components;
# when only recorded series are chosen, there are none, and they are added.
for (role in c("weak", "strong")) {
  for (column in c(role, paste(role, c("single", "run", "ends"), sep = "_"))) {
    if (is.null(results[[column]])) results[[column]] <- NA
  }
}
dir.create(dirname(csv_file), showWarnings = FALSE, recursive = TRUE)
utils::write.csv(results, csv_file, row.names = FALSE)

cat(sprintf("n = %d samples; errors: relative RMS error in %%, best single part / best run of adjacent parts / that run over the outer 5%% at each end\n", n))
cat(sprintf("%-25s %-18s %4s %4s %7s %6s %7s  %-8s %22s  %-6s %22s\n", "signal", "method", "imfs",
            ">.1%", "orth", "ends", "s", "weak", "single/run/ends", "strong", "single/run/ends"))
three <- function(r, role) {
  v <- unlist(r[paste(role, c("single", "run", "ends"), sep = "_")])
  if (any(is.na(v))) "" else paste(formatC(v, format = "g", digits = 3), collapse = "/")
}
for (i in seq_len(nrow(results))) {
  r <- results[i, ]
  cat(sprintf("%-25s %-18s %4d %4d %7.3f %6.2f %7.2f  %-8s %22s  %-6s %22s\n", r$signal, r$method,
              r$nimf, r$significant, r$orthogonality, r$end_swing, r$seconds,
              if (is.na(r$weak)) "" else r$weak, three(r, "weak"),
              if (is.na(r$strong)) "" else r$strong, three(r, "strong")))
}

# The goals, for each treatment as a default: the weaker component's
# whole-record run error against the best peer's (errors below 0.5% count
# as 0.5%), and the median number of IMFs against the peers'.
known <- results[!is.na(results$weak_run), ]
peer_rows <- known[!grepl("^fif", known$method), ]
if (nrow(peer_rows) > 0L) {
  best_peer <- tapply(pmax(peer_rows$weak_run, 0.5), peer_rows$signal, min)
  peer_median <- stats::median(peer_rows$nimf)
  cat(sprintf("\nmedian number of IMFs of the peers: %.1f (goal for fif: at most %.1f)\n",
              peer_median, peer_median + 2))
  cat("weaker component, whole record, best run: below the best peer's / equal (both",
      "below 0.5%) / at most twice it; medians over the synthetic signals\n")
  cat(sprintf("%-26s %7s %7s %7s %7s %7s %7s\n", "method", "below", "equal", "<= 2x",
              "imfs", ">.1%", "ends"))
  for (m in unique(known$method[grepl("^fif", known$method)])) {
    mine <- known[known$method == m, ]
    ratio <- pmax(mine$weak_run, 0.5) / best_peer[mine$signal]
    of <- function(k) sprintf("%d/%d", k, length(ratio))
    cat(sprintf("%-26s %7s %7s %7s %7.1f %7.1f %7.2f\n", m, of(sum(ratio < 1)),
                of(sum(ratio == 1)), of(sum(ratio <= 2)), stats::median(mine$nimf),
                stats::median(mine$significant), stats::median(mine$end_swing)))
  }
}
cat("\nfigures written to", normalizePath(csv_file), "\n")
