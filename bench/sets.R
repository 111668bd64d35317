# One timed decomposition of a set of signals in a fresh process, so that
# its peak memory is its own: Rscript sets.R <way> <count> <n>.  Prints
# "seconds peak_MiB": the elapsed time and this process's peak resident
# memory (workers of a multisession plan have their own, not counted).
#   loop         a plain loop over fif(), each decomposition with all threads
#   in-turn      fif() of the set, every signal with all threads in turn
#   side-by-side fif() of the set, the signals one per thread
#   sequential   fif() of the set under plan(sequential): the thread policy
#   multisession fif() of the set under plan(multisession, workers = 4)
#   multisession-2threads   the same, each worker with threads = 2
#   Rlibeemd     a plain loop over Rlibeemd::emd()
args <- commandArgs(trailingOnly = TRUE)
way <- args[1]; count <- as.integer(args[2]); n <- as.integer(args[3])
engine <- if (length(args) > 3) args[4] else "fft"
here <- dirname(sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE)))
source(file.path(here, "signals.R"))
signals <- bench_set(count, n)

# The set's own batch routine with the thread policy's length forced, so
# that both ways of threading a set can be timed on the same signals.
batch_forced <- function(one_per_thread_below) function(signals) {
  controls <- ONDO:::decomposition_controls(Inf, 1e-4, 200, 1.6, 1.3, engine, FALSE)
  controls$boundary <- "predict"
  ONDO:::decompose_batch(signals, controls, ONDO:::no_progress, one_per_thread_below)
}
multisession <- function(threads = NULL) {
  future::plan(future::multisession, workers = 4)
  future::value(future::future(NULL))  # the workers are up before the clock starts
  function(signals) ONDO::fif(signals, engine = engine, progress = FALSE, threads = threads)
}
decompose <- switch(way,
  loop = function(signals) lapply(signals, ONDO::fif, engine = engine, progress = FALSE),
  "in-turn" = batch_forced(0),
  "side-by-side" = batch_forced(.Machine$integer.max),
  sequential = function(signals) ONDO::fif(signals, engine = engine, progress = FALSE),
  multisession = multisession(),
  "multisession-2threads" = multisession(threads = 2),
  Rlibeemd = function(signals) lapply(signals, Rlibeemd::emd),
  stop("unknown way ", way)
)
source(file.path(here, "peak_memory.R"))
seconds <- system.time(decompose(signals))[["elapsed"]]
cat(sprintf("%.2f %.1f\n", seconds, peak_mib()))
