# The threads a call's native work may use: one choice per call, made here,
# and handed to the native thread policy for the length of the call.

# The threads asked for: `threads`, else getOption("ondo.threads"), as a
# whole number >= 1; NULL when neither is set.
requested_threads <- function(threads) {
  if (!is.null(threads)) return(checked_count(threads, "threads", lower = 1L))
  option <- getOption("ondo.threads")
  if (is.null(option)) return(NULL)
  checked_count(option, "getOption(\"ondo.threads\")", lower = 1L)
}

# The threads a call uses: those asked for (by `threads` or the option) as
# they are; otherwise the cores parallelly::availableCores() grants the
# process (it honours mc.cores, CPU affinity, cgroup quotas and job
# schedulers' allocations, and gives 1 inside a future worker), no more than
# OMP_NUM_THREADS allows, and cut natively to the cores other programs leave
# free where their load falls on this process's processors, unless
# options(ondo.yield_to_load = FALSE).
granted_threads <- function(request) {
  if (!is.null(request)) return(request)
  cores <- as.integer(min(granted_cores(), thread_policy()[["threads"]]))
  .Call(ondo_r$ondo_threads_for_call, cores, yields_to_load())
}

# Whether a default thread count gives way to other programs' load:
# getOption("ondo.yield_to_load"), TRUE unless set.
yields_to_load <- function() {
  checked_flag(getOption("ondo.yield_to_load", TRUE), "getOption(\"ondo.yield_to_load\")")
}

# parallelly::availableCores() by its own methods (its option
# parallelly.availableCores.methods included) but "nproc", which starts the
# nproc command, some 10 ms a call, to read what thread_policy() reads
# directly: the CPU affinity, OMP_NUM_THREADS and OMP_THREAD_LIMIT.
granted_cores <- function() {
  methods <- tryCatch(eval(formals(parallelly::availableCores)$methods,
                           asNamespace("parallelly")),
                      error = function(e) NULL)
  if (!is.character(methods)) return(parallelly::availableCores())
  parallelly::availableCores(methods = setdiff(methods, "nproc"))
}

# The native thread policy: c(threads = the library's default count (the
# CPU affinity, OMP_NUM_THREADS and OMP_THREAD_LIMIT), one_per_thread_below).
thread_policy <- function() .Call(ondo_r$ondo_thread_policy)

# The threads each worker of the future plan uses for a set by default: the
# cores this session is granted shared among the plan's workers, so that
# workers x threads stay within them (under plan(sequential), all of them).
threads_per_worker <- function() {
  workers <- if (requireNamespace("future", quietly = TRUE)) future::nbrOfWorkers() else 1
  if (!is.finite(workers) || workers < 1) workers <- 1
  max(1L, as.integer(granted_threads(NULL) %/% workers))
}

# Evaluates `code` with the native work limited to `threads` threads, and
# puts the previous limit back however `code` ends; the outermost call also
# gives the C heap's free memory back to the system then.
with_threads <- function(threads, code) {
  previous <- .Call(ondo_r$ondo_set_thread_budget, threads)
  on.exit(.Call(ondo_r$ondo_end_call, previous), add = TRUE)
  code
}
