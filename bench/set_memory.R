# Memory of a set of long signals, decomposed one after another with all
# threads (they are longer than the thread policy's length):
# Rscript set_memory.R <count> <n>.  Prints "seconds peak_MiB result_MiB
# input_MiB": the elapsed time, this process's peak resident memory, the
# size of the set returned and of the signals given.
args <- commandArgs(trailingOnly = TRUE)
count <- as.integer(args[1]); n <- as.integer(args[2])
here <- dirname(sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE)))
source(file.path(here, "signals.R"))
signals <- sapply(seq_len(count), function(k) bench_signal("chirp", n) * k)
peak_mib <- function() {
  status <- readLines("/proc/self/status")
  as.numeric(gsub("[^0-9]", "", grep("^VmHWM", status, value = TRUE))) / 1024
}
mib <- function(x) as.numeric(utils::object.size(x)) / 2^20
seconds <- system.time(d <- ONDO::fif(signals, progress = FALSE))[["elapsed"]]
cat(sprintf("%.2f %.1f %.1f %.1f\n", seconds, peak_mib(), mib(d), mib(signals)))
