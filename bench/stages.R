# Where the time of one fif() call goes, stage by stage: the boundary
# treatment (boundary_prepare), the native decomposition with the
# conversion of its result, undoing the treatment (boundary_undo) and the
# "fif" object (new_fif).  Rscript bench/stages.R [kind] [n ...]; the
# default is white noise of 10^5 and 10^6 samples, fif()'s default
# controls.  Prints elapsed seconds, the best of BENCH_REPEATS runs
# (default 1), and the load of the machine.
args <- commandArgs(trailingOnly = TRUE)
kind <- if (length(args) > 0L) args[1L] else "noise"
sizes <- if (length(args) > 1L) as.numeric(args[-1L]) else c(1e5, 1e6)
repeats <- as.integer(Sys.getenv("BENCH_REPEATS", "1"))
here <- dirname(sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE)))
source(file.path(here, "signals.R"))
ns <- asNamespace("ONDO")
controls <- ns$decomposition_controls(Inf, 1e-4, 200, 1.6, 1.3, "fft", FALSE)
controls$boundary <- "predict"

seconds <- function(expr) system.time(expr)[["elapsed"]]
stage_times <- function(x) {
  prepare <- seconds(prepared <- ns$boundary_prepare(x, controls$boundary))
  decompose <- seconds(raw <- .Call(ns$ondo_r$ondo_decompose, prepared$signal,
                                    controls, prepared$window))
  undo <- seconds(undone <- ns$boundary_undo(raw, prepared))
  object <- seconds(ns$new_fif(undone, x, controls = controls))
  c(prepare = prepare, decompose = decompose, undo = undo, new_fif = object)
}

cat(sprintf("load before: %s; OMP_NUM_THREADS=%s\n",
            paste(readLines("/proc/loadavg"), collapse = ""),
            Sys.getenv("OMP_NUM_THREADS", "(all)")))
cat(sprintf("%-6s %9s %9s %10s %9s %9s\n", "signal", "n", "prepare",
            "decompose", "undo", "new_fif"))
for (n in sizes) {
  x <- bench_signal(kind, n)
  best <- do.call(pmin, lapply(seq_len(repeats), function(i) stage_times(x)))
  cat(sprintf("%-6s %9.0f %9.3f %10.3f %9.3f %9.3f\n", kind, n, best[["prepare"]],
              best[["decompose"]], best[["undo"]], best[["new_fif"]]))
}
