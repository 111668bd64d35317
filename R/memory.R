# What a call needs in memory, checked before the work against what the
# process can get, so that a call too large for its limits ends at once
# with an error that says what to change, rather than part-way.

#' Memory a decomposition needs
#'
#' Before it starts, every decomposition ([fif()], [fif2d()], a set, a
#' joint record) and [hilbert()] estimates the memory it needs and compares
#' that with what this R process can get: the address-space limit
#' (`ulimit -v`), the memory limit of its control group (a container's or a
#' job scheduler's), and the memory the system has available, whichever is
#' least (on Linux; elsewhere nothing is checked).  A call that would not
#' fit stops at once with an error naming both figures and what to change,
#' instead of failing after minutes of work (or taking the session down).
#'
#' The estimate counts the working copies, the scratch blocks and the
#' transforms, which grow with the length the filtering works on (twice the
#' record for the default treatment of the ends, see [fif()]), and the
#' result at the most IMFs the call can give: `max_imfs` when it is given,
#' else as many as the mask rule allows (the growth of the masks by
#' `growth_factor` up to the working length; for the default `"predict"`,
#' which splits noise into octaves, one per doubling of the length).  The
#' result dominates: n samples and k IMFs take 8 n k bytes, held twice
#' while it is laid out.  As a rule of thumb, for white noise (which has the
#' most IMFs):
#' \describe{
#'   \item{a signal, `boundary = "predict"` (the default)}{about
#'     16 (log2(n) + 11) bytes per sample: 10^6 samples need about 0.5 GB,
#'     10^7 about 5.3 GB.}
#'   \item{`boundary = "periodic"`}{many more IMFs (one per growth of the
#'     mask by `growth_factor`): about 10 (log(4 n) / log(growth_factor) + 10)
#'     bytes per sample, 0.7 GB for 10^6 samples and 7.2 GB for 10^7.}
#'   \item{channels decomposed together, a set}{as many bytes per sample
#'     of all channels or signals together as a signal of their length.}
#'   \item{an image}{about 12 (log(4 pixels) / log(growth_factor) + 29)
#'     bytes per pixel: 1 GB for 1000 x 1000.}
#'   \item{[hilbert()]}{about 5.5 times the IMFs it reads (three matrices
#'     like them and the work between).}
#' }
#' Fewer IMFs (`max_imfs`), a long record decomposed as a set of shorter
#' pieces, or `"predict"` instead of `"periodic"` need less.
#' Under an address-space limit (`ulimit -v`) count also about 72 MB for
#' each thread a call starts (its stack and the C heap's arena for it) and,
#' with `"periodic"`, 16 bytes per sample and IMF (the result is mapped
#' twice while it is laid out, though not all of it is in use at once).
#'
#' `options(ondo.memory_check = FALSE)` starts every call whatever its
#' estimate: where memory then runs out, the call still ends with an error
#' and the session goes on.
#' @name memory
NULL

# Bytes per double.
double_bytes <- 8

# What the process holds beyond the work itself while a call runs (thread
# stacks, the transforms' plans, R's own bookkeeping).
fixed_overhead <- 64 * 2^20

# The address space each thread the library starts takes: its stack and
# the C heap's arena that its allocations come from (reserved whole).
thread_address_space <- 72 * 2^20

# The estimate of a call: `fixed` bytes whatever the IMF count, and
# `per_imf` bytes for each of `imfs` IMFs, of memory in use (what a cgroup
# and the system's available memory bound); of address space (what ulimit -v
# bounds), `address_per_imf` bytes per IMF, as memory mapped is not all in
# use at once, and the threads the call starts.
memory_need <- function(fixed, per_imf, imfs, what, address_per_imf = per_imf,
                        threads = 1) {
  list(fixed = fixed_overhead + fixed, per_imf = per_imf, imfs = imfs, what = what,
       address = list(fixed = fixed_overhead + fixed + thread_address_space *
                        max(0, threads - running_threads()),
                      per_imf = address_per_imf))
}

# The need in memory in use, or in address space for the limit
# "address_space".
need_for <- function(need, limit = "available") {
  if (identical(limit, "address_space")) utils::modifyList(need, need$address) else need
}

need_bytes <- function(need, limit = "available") {
  need <- need_for(need, limit)
  need$fixed + need$per_imf * need$imfs
}

# The threads this process runs now (Linux; elsewhere 1).
running_threads <- function() {
  if (dir.exists("/proc/self/task")) length(list.files("/proc/self/task")) else 1L
}

# The length the filtering works on for a record of n samples with the
# treatment of the ends `boundary` (see boundary_prepare()).
working_length <- function(n, boundary) {
  switch(boundary,
    predict = if (n > 2) fast_length(2 * n - 2) else n,
    mirror = , mirror_taper = , odd = , odd_taper = max(n, 2 * n - 2),
    n)
}

# The most IMFs a decomposition on a working length N can give under
# `controls`: max_imfs, or as many as the rule allows.  The masks grow by
# at least growth_factor from one IMF to the next and the loop ends once
# they pass a few times N; with octave trials noise is split into octaves,
# one IMF per doubling of the record (N is twice the record; white noise
# of 10^4 to 10^7 samples gives log2(n) - 5 to log2(n) - 3 IMFs).
most_imfs <- function(N, controls) {
  by_rule <- if (identical(controls$boundary, "predict")) {
    ceiling(log2(N))
  } else {
    ceiling(log(4 * N) / log(controls$growth_factor)) + 2
  }
  min(controls$max_imfs, by_rule)
}

# Bytes per working sample of the filtering, and per IMF sample of the
# result (laid out natively, then brought back to the record in R), as
# measured by bench/memory_grid.  In address space the result is mapped
# twice, the native records and R's array, while it is laid out.
work_per_sample <- 10 * double_bytes
result_per_sample <- function(boundary) {
  (if (identical(boundary, "periodic")) 1.25 else 2) * double_bytes
}
result_address_per_sample <- 2 * double_bytes

# The need of fif() on `channels` channels of n samples each (one signal:
# channels = 1), its result taking `per_result_sample` bytes per sample of
# each IMF.
signal_need <- function(n, controls, channels = 1,
                        per_result_sample = result_per_sample(controls$boundary)) {
  N <- working_length(n, controls$boundary)
  memory_need(work_per_sample * N * channels, per_result_sample * n * channels,
              most_imfs(N, controls),
              paste0(if (channels > 1) paste0("a joint record of ", channels, " x ") else "a record of ",
                     format(n, big.mark = ",", scientific = FALSE), " samples"),
              max(per_result_sample, result_address_per_sample) * n * channels,
              call_threads(controls))
}

# The need of a set of records of `lengths` samples (and `channels` each):
# the results of all of them, each held once, at the IMF count of the
# longest, the work of the longest (short signals go side by side, one per
# thread: then as many at once as the threads the set is given), and the
# future framework's packages, loaded for a set.
set_need <- function(lengths, controls, channels = rep(1, length(lengths))) {
  threads <- call_threads(controls)
  held <- 1.25 * double_bytes
  longest <- which.max(lengths * channels)
  largest <- signal_need(lengths[longest], controls, channels[longest], held)
  at_once <- if (max(lengths) < thread_policy()[["one_per_thread_below"]]) {
    min(threads, length(lengths))
  } else {
    1
  }
  results <- held * sum(lengths * channels)
  # In address space, the one being laid out is held twice.
  laid_out <- (result_address_per_sample - held) * lengths[longest] * channels[longest]
  memory_need(at_once * (largest$fixed - fixed_overhead) + fixed_overhead,
              results, largest$imfs,
              paste0("a set of ", length(lengths), " records of ",
                     format(sum(lengths * channels), big.mark = ",", scientific = FALSE),
                     " samples in all"),
              results + laid_out, threads)
}

# The need of fif2d() on an image of rows x cols pixels: its spectra on
# the image extended by mirroring (four times the pixels), continued past
# its edges, or as it is.
image_need <- function(rows, cols, controls) {
  pixels <- rows * cols
  extended <- switch(controls$boundary,
    mirror = 4 * pixels,
    predict = (rows + image_margin(rows)) * (cols + image_margin(cols)),
    pixels)
  most <- min(controls$max_imfs,
              ceiling(log(extended) / log(controls$growth_factor)) + 2)
  memory_need(work_per_sample * extended, 1.5 * double_bytes * pixels, most,
              paste0("an image of ", rows, " x ", cols, " pixels"),
              result_address_per_sample * pixels, call_threads(controls))
}

# The need of hilbert() on k IMFs of n samples (vectors: one value per
# member of a set): three matrices of the IMFs' shape for each, and while
# the largest is made, the scaled copy it reads and the work between.
hilbert_need <- function(n, k) {
  most <- max(k)
  memory_need(4 * double_bytes * max(n) + 2.5 * double_bytes * max(n * k),
              3 * double_bytes * sum(n * k) / max(most, 1), most,
              paste0(if (length(n) > 1) paste0(length(n), " decompositions of ") else "",
                     most, " IMFs of ", format(max(n), big.mark = ",", scientific = FALSE),
                     " samples", if (length(n) > 1) " at most" else ""))
}

# The threads a call with these controls may run on.
call_threads <- function(controls) {
  if (is.null(controls$threads)) thread_policy()[["threads"]] else controls$threads
}

# The bytes this process can still get under each limit, named as
# limit_names, NA where a limit is unknown or absent.
memory_room <- function() .Call(ondo_r$ondo_memory_room)

# The limits as the error names them.
limit_names <- c(address_space = "under its address-space limit, ulimit -v",
                 cgroup = "under the memory limit of its control group",
                 available = "of the memory the system has available")

# Calls on fewer values than this need some 100 MB at the most: they are
# not checked, which would cost a good part of their time.
small_call <- 2^16

# Stops with an error saying what to change when `need` exceeds what the
# process can get (`room`, as memory_room() gives it), for a call on
# `values` values (samples of all channels or signals, pixels); `verb`
# names the call, `fewer` how to ask it for k IMFs (a format of k),
# `changes` what else would help.  `need` is read only when it is checked.
check_memory <- function(need, values, verb = "fif()", changes = character(),
                         fewer = "max_imfs = %d", room = memory_room()) {
  if (values < small_call || isFALSE(getOption("ondo.memory_check", TRUE))) {
    return(invisible())
  }
  room <- room[!is.na(room)]
  # The IMFs that fit under each limit; the one that allows fewest binds.
  fitting <- vapply(names(room), function(limit) {
    view <- need_for(need, limit)
    left <- room[[limit]] - view$fixed
    if (view$per_imf > 0) floor(left / view$per_imf) else if (left >= 0) Inf else -Inf
  }, 1)
  if (length(room) == 0L || all(fitting >= need$imfs)) return(invisible())
  limit <- names(room)[which.min(fitting)]
  fitting <- min(fitting)
  if (fitting >= 1) {
    changes <- c(sprintf("ask for fewer IMFs (%s fits)", sprintf(fewer, fitting)), changes)
  }
  stop(verb, " needs about ", readable_bytes(need_bytes(need, limit)), " for ",
       need$what, " and up to ", need$imfs, " IMFs, but this process can get ",
       readable_bytes(room[[limit]]), " ", limit_names[[limit]], ". ",
       if (length(changes)) paste0("To fit: ", paste(changes, collapse = "; "), "; or ") else "Or ",
       "set options(ondo.memory_check = FALSE) to start it anyway (see ?ONDO::memory).",
       call. = FALSE)
}

# What fif() on records of n samples could change to need less.
signal_changes <- function(controls) {
  c("decompose the record in shorter pieces, as a set",
    if (identical(controls$boundary, "periodic")) {
      "boundary = \"predict\" instead of \"periodic\" (fewer IMFs)"
    })
}

readable_bytes <- function(bytes) {
  if (bytes >= 2^30) sprintf("%.1f GB", bytes / 2^30) else sprintf("%.0f MB", bytes / 2^20)
}
