# The tables of bench/README.md from the figures bench/quality.R wrote:
#   Rscript bench/quality_tables.R [.build/quality.csv]
args <- commandArgs(trailingOnly = TRUE)
results <- utils::read.csv(if (length(args) >= 1L) args[1L] else file.path(".build", "quality.csv"),
                           check.names = FALSE)
is_fif <- grepl("^fif", results$method)
known <- results[!is.na(results$weak_run), ]
peer_rows <- known[!grepl("^fif", known$method), ]
floor_half <- function(e) pmax(e, 0.5)
best_peer <- tapply(floor_half(peer_rows$weak_run), peer_rows$signal, min)
signals <- unique(known$signal)

markdown <- function(df, digits = 3) {
  cells <- lapply(df, function(v) if (is.numeric(v)) formatC(v, format = "g", digits = digits) else v)
  cat("| ", paste(names(df), collapse = " | "), " |\n", sep = "")
  cat("|", paste(rep("---", ncol(df)), collapse = "|"), "|\n", sep = "")
  rows <- do.call(paste, c(cells, sep = " | "))
  cat(paste0("| ", rows, " |"), sep = "\n")
  cat("\n")
}

# Per method: the goals' figures over the synthetic signals.
summary_rows <- lapply(unique(results$method), function(m) {
  mine <- known[known$method == m, ]
  ratio <- floor_half(mine$weak_run) / best_peer[mine$signal]
  all <- results[results$method == m & results$signal %in% signals, ]
  data.frame(method = m,
             "below best peer" = sum(ratio < 1),
             "equal (both < 0.5%)" = sum(ratio == 1),
             "at most 2x" = sum(ratio <= 2),
             "worst ratio" = max(ratio),
             "median IMFs" = stats::median(all$nimf),
             "median IMFs >= 0.1%" = stats::median(all$significant),
             "median orthogonality" = stats::median(all$orthogonality),
             "median end swing" = stats::median(all$end_swing, na.rm = TRUE),
             "median s" = stats::median(all$seconds), check.names = FALSE)
})
cat(sprintf("Over the %d synthetic signals; the peers' median number of IMFs is %g.\n\n",
            length(signals), stats::median(results$nimf[!is_fif & results$signal %in% signals])))
markdown(do.call(rbind, summary_rows))

# Per signal: the weaker component's error (best run of adjacent parts, whole
# record, %) by each treatment at the default controls and by the best peer.
wide <- function(column, methods) {
  table <- data.frame(signal = signals, check.names = FALSE)
  for (m in methods) {
    mine <- known[known$method == m, ]
    table[[sub("^fif ", "", m)]] <- mine[[column]][match(signals, mine$signal)]
  }
  table
}
treatments <- unique(results$method[is_fif & !grepl(" (t=|\\+)", results$method)])
errors <- wide("weak_run", treatments)
errors[["best peer"]] <- as.vector(tapply(peer_rows$weak_run, peer_rows$signal, min)[signals])
errors[["which"]] <- vapply(signals, function(s) {
  rows <- peer_rows[peer_rows$signal == s, ]
  rows$method[which.min(rows$weak_run)]
}, "")
cat("Weaker component, best run of adjacent parts, whole record, % RMS error:\n\n")
markdown(errors)

cat("The same over the outer 5% at each end (relative to the component's RMS over the record):\n\n")
ends <- wide("weak_ends", treatments)
ends[["best peer"]] <- as.vector(tapply(peer_rows$weak_ends, peer_rows$signal, min)[signals])
markdown(ends)

cat("IMFs, and how many carry at least 0.1% of the energy:\n\n")
counts <- data.frame(signal = unique(results$signal))
for (m in c(treatments, unique(results$method[!is_fif]))) {
  mine <- results[results$method == m, ]
  at <- match(counts$signal, mine$signal)
  counts[[sub("^fif ", "", m)]] <- paste0(mine$nimf[at], " (", mine$significant[at], ")")
}
markdown(counts)
