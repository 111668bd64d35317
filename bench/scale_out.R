# One timed run of the scale-out table in a fresh process: Rscript
# scale_out.R <way> <count> <n> <values.rds>.  Each signal of bench_set()
# is reduced to its IMFs' mean frequencies and energies (measure()); prints
# "seconds peak_MiB" (this process's peak; workers have their own) and
# saves the values to <values.rds> for the comparison of the ways.
#   sequential-full    plan(sequential), the full IMFs back, measured here
#   sequential-keep    plan(sequential), fif(keep = measure)
#   multisession-full  plan(multisession, workers = 4), the full IMFs back
#   multisession-keep  plan(multisession, workers = 4), measured on the workers
#   cluster-keep       plan(cluster) of two local workers, measured on them
args <- commandArgs(trailingOnly = TRUE)
way <- args[1]; count <- as.integer(args[2]); n <- as.integer(args[3]); out <- args[4]
here <- dirname(sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE)))
source(file.path(here, "signals.R"))
source(file.path(here, "peak_memory.R"))
signals <- bench_set(count, n)
# Every way on the same eight threads (one session with 8, or 4 workers
# with 2), however busy the machine: the default count would give way to
# other programs' load when the call starts, the main session by more than
# the workers, each of which keeps at least one.
options(ondo.yield_to_load = FALSE)

# What is kept of each decomposition: each IMF's mean frequency, in Hz at
# bench_set()'s 256 samples per second, from its zero crossings (two per
# period), and its energy (sum of squares).  A few numbers per IMF, cheap
# beside the decomposition, so that the ways differ in what travels.
measure <- function(d) {
  imfs <- d$imfs
  n <- nrow(imfs)
  crossings <- colSums(imfs[-1L, , drop = FALSE] * imfs[-n, , drop = FALSE] < 0)
  data.frame(imf = seq_len(ncol(imfs)), frequency = 256 * crossings / (2 * n),
             energy = colSums(imfs^2))
}

plan <- switch(sub("-.*", "", way),
  sequential = future::sequential,
  multisession = future::tweak(future::multisession, workers = 4),
  cluster = future::tweak(future::cluster, workers = 2),
  stop("unknown way ", way))
future::plan(plan)
invisible(future::value(future::future(NULL)))  # the workers are up before the clock starts
reduce <- switch(sub(".*-", "", way),
  full = function(signals) lapply(ONDO::fif(signals, progress = FALSE), measure),
  keep = function(signals) ONDO::fif(signals, progress = FALSE, keep = measure),
  stop("unknown way ", way))
seconds <- system.time(values <- reduce(signals))[["elapsed"]]
saveRDS(values, out)
cat(sprintf("%.2f %.1f\n", seconds, peak_mib()))
