# Memory of a set of long signals under the thread policy:
# Rscript set_memory.R <count> <n> <kind>, kind "chirp" (a chirp, a tone and
# a trend, scaled by the signal's position) or "eeg" (bench_set()'s rhythms
# over noise).  Prints "seconds peak_MiB result_MiB input_MiB": the elapsed
# time, this process's peak resident memory, the size of the set returned
# and of the signals given.
args <- commandArgs(trailingOnly = TRUE)
count <- as.integer(args[1]); n <- as.integer(args[2]); kind <- args[3]
here <- dirname(sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE)))
source(file.path(here, "signals.R"))
signals <- switch(kind,
  chirp = sapply(seq_len(count), function(k) bench_signal("chirp", n) * k),
  eeg = bench_set(count, n),
  stop("unknown kind ", kind))
source(file.path(here, "peak_memory.R"))
mib <- function(x) as.numeric(utils::object.size(x)) / 2^20
seconds <- system.time(d <- ONDO::fif(signals, progress = FALSE))[["elapsed"]]
cat(sprintf("%.2f %.1f %.1f %.1f\n", seconds, peak_mib(), mib(d), mib(signals)))
