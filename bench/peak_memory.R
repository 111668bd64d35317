# The process's peak resident memory so far, and its resident memory now,
# in MiB (Linux).
status_mib <- function(field) {
  status <- readLines("/proc/self/status")
  as.numeric(gsub("[^0-9]", "", grep(paste0("^", field), status, value = TRUE))) / 1024
}
peak_mib <- function() status_mib("VmHWM")
resident_mib <- function() status_mib("VmRSS")
# Starts the peak over from the resident memory now (Linux 4.0 and later).
reset_peak <- function() writeLines("5", "/proc/self/clear_refs")
