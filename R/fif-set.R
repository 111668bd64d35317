# Sets of signals: checked as a whole, decomposed one by one through the
# user's future plan, and read back with the methods of the set.
#
# The methods of a set read each decomposition only through as.matrix() (one
# column per component, one row per sample), summary() and the accessors of
# fif-object.R, so they do not depend on how a single decomposition is laid
# out.

#' Decompose many signals at once
#'
#' [fif()] decomposes a whole set of signals when given a numeric matrix or
#' a multivariate time series (`mts`) with one signal per column, a data
#' frame of numeric columns, or a list of numeric vectors and time series.
#' Each signal is decomposed on its own, with the same controls
#' (`max_imfs`, `tolerance`, ...), exactly as `fif()` would decompose it
#' alone: the set holds the same bits as a loop
#' over its signals.  A matrix with a single column or a single row, and a
#' data frame with a single column, are one signal, and give one
#' decomposition rather than a set; a list of one signal is a set of one.
#'
#' @section Names:
#' The decompositions are named after the signals: the column names of a
#' matrix or data frame, the names of a list.  Signals without a name are
#' called `signal1`, `signal2`, ... after their position.
#'
#' @section Many cores, many machines:
#' The signals are spread over the plan chosen with [future::plan()], when
#' the package `future.apply` is installed: `plan(sequential)` (the default)
#' decomposes them one after the other in this R session,
#' `plan(multisession, workers = 4)` in four background R sessions on this
#' machine, `plan(cluster, workers = c("host1", "host2"))` on other machines
#' (each with ONDO installed), and the plans of `future.batchtools` on a
#' scheduler's nodes.  The calling code stays the same.  Each worker receives
#' the signals it decomposes (and the function `keep`, see below) and
#' nothing else, and sends back their decompositions, or what `keep` keeps
#' of them; the results are the same bits whatever the plan and the
#' number of workers.  Without `future.apply` the signals are decomposed one
#' after the other in this session.
#'
#' With `progress = TRUE` (the default in an interactive session) and the
#' package `progressr` installed, the set reports one step per signal
#' decomposed, shown by whatever progress handler is active: wrap the call
#' in `progressr::with_progress()`, or call `progressr::handlers(global =
#' TRUE)` once.  An interrupt (Ctrl-C, Esc) stops the set and returns
#' nothing.
#'
#' @section Keeping part of each decomposition:
#' Who decomposes thousands of records keeps only what is measured of each:
#' a few IMFs, their periods or energies, a denoised series.  `fif(x, keep =
#' f)` calls `f` on each decomposition where it is made, on the plan's
#' worker, and sends back only its value: the result is a plain list of
#' `f`'s values, one per signal in the set's order, named after the
#' signals.  The full IMFs of a long signal are many times its size, and
#' sending them between processes or machines can cost more than computing
#' them; a value of a few numbers costs nothing.  The values are those of
#' `lapply(fif(x), f)`, bit for bit, under every plan.
#'
#' `f` travels to the workers with the objects and packages it uses, as
#' future finds them (see `future::future()`).  A function defined inside
#' another function takes that function's variables along: define `f` where
#' no large object is in reach, such as at top level.  Progress is one step
#' per signal, as for the decompositions themselves.  With `joint = TRUE`,
#' `f` is called on each record's joint decomposition.
#'
#' @section Signals that cannot be decomposed:
#' Every signal is checked before any is decomposed.  With
#' `bad_signals = "error"` (the default) one error names each signal that
#' cannot be decomposed, by name and position, with the reason (missing
#' values, not numeric, fewer than two samples).  With `bad_signals = "skip"`
#' the others are decomposed, a warning gives the same list, and the set
#' records it in its attribute `"skipped"`: a data frame with the position,
#' name and problem of each signal left out.
#'
#' A signal whose decomposition, or `keep` function, fails on the worker
#' (an error, as opposed to a lost worker) does not stop the others: once
#' all are done, the failed ones are reported as above, each with the
#' error's message.  With `"error"` the call stops with an error of class
#' `"ondo_failed_signals"` that names each of them and carries the
#' result of the others in its element `result` (catch it with
#' `tryCatch(fif(x, keep = f), ondo_failed_signals = function(e) e$result)`);
#' with `"skip"` a warning names them, the result holds the others, and
#' its attribute `"skipped"` lists the failed signals with the signals
#' skipped before the work.  When no signal is left, it is an error either
#' way.  An interrupt (Ctrl-C) still stops the whole set.
#'
#' @section Reading a set:
#' A set is a list of decompositions: `length()`, `names()`, `d[["Fz"]]` and
#' `d[[2]]` (one decomposition, of class `"fif"`) and `d[1:3]` (a smaller
#' set) work as for lists.  `print()` gives one line per signal with its
#' number of samples, of IMFs and the periods of its strongest IMFs;
#' `summary()` the period and variance share of every component of every
#' signal; `plot()` a map of those periods, or one signal's decomposition;
#' `as.data.frame()` every value in long form.
#'
#' @name fif_set
#' @seealso [fif()], [print.fif_set()], [plot.fif_set()],
#'   [as.data.frame.fif_set()]
#' @examples
#' # Monthly deaths from lung diseases in the UK, of men, of women and in
#' # all: one signal per column of a multivariate time series.
#' d <- fif(cbind(male = datasets::mdeaths, female = datasets::fdeaths,
#'                all = datasets::ldeaths))
#' d
#' summary(d)
#' plot(d)
#' plot(d, signal = "female")
#' head(as.data.frame(d))
#'
#' # A list of signals of different lengths; a signal with a missing value
#' # is skipped with a warning when asked for.
#' d2 <- fif(list(a = sin(1:100), b = c(1, NA, 3, 4), cumsum(cos(1:300))),
#'           bad_signals = "skip")
#' names(d2)
#' attr(d2, "skipped")
#'
#' \dontrun{
#' # The same call, spread over four background R sessions, with progress.
#' future::plan(future::multisession, workers = 4)
#' progressr::with_progress(d <- fif(eeg_channels))
#' }
#'
#' # Only each signal's periods and variance shares come back.
#' fif(cbind(male = datasets::mdeaths, female = datasets::fdeaths),
#'     keep = function(d) summary(d)$components)
NULL

# Is x a set of signals (as opposed to one signal)?  A matrix with a single
# row or column stays one signal, as it always was.
is_signal_set <- function(x) {
  is.list(x) || (is.matrix(x) && nrow(x) > 1L && ncol(x) > 1L)
}

# Checks every signal of the set x, then decomposes the usable ones with
# the checked controls, keeping of each decomposition keep's value of it
# (the decomposition itself when keep is NULL).  Progress is reported per
# signal, through progressr, rather than per IMF.
decompose_set <- function(x, controls, bad_signals, keep = NULL) {
  signals <- set_signals(x)
  if (length(signals) == 0L) {
    stop("`x` holds no signals to decompose.", call. = FALSE)
  }
  where <- if (is.list(x) && !is.data.frame(x)) "element" else "column"
  usable <- usable_members(signals, signal_problem, bad_signals, where)
  n <- length(signals)
  signals <- lapply(signals[usable$positions], signal_samples)
  check_memory(set_need(lengths(signals), controls), sum(lengths(signals)),
               changes = signal_changes(controls))
  tick <- if (controls$progress) set_progressor(length(signals)) else no_progress
  controls <- set_controls(controls)
  batches <- split(signals, ceiling(seq_along(signals) /
                                     batch_size(controls$threads)))
  values <- map_batches(unname(batches), "decompose_batch", controls = controls,
                        tick = tick, keep = keep)
  set_result(do.call(c, values), usable$positions, n, usable$problems, bad_signals, where,
             if (is.null(keep)) new_fif_set else kept_values)
}

# The controls each member of a set is decomposed with: no bar of its own
# (the set reports a step per member) and the threads granted to the set,
# once: those asked for, else each worker's share of the cores.
set_controls <- function(controls) {
  controls$progress <- FALSE
  if (is.null(controls$threads)) controls$threads <- threads_per_worker()
  controls
}

# What to do with the signals of a set that cannot be decomposed, the
# default first.
bad_signal_choices <- c("error", "skip")

checked_bad_signals <- function(value) {
  match_choice(value, bad_signal_choices, function() {
    control_error("bad_signals", quoted_choices(bad_signal_choices), value)
  })
}

# The signals of a set go to the plan's workers in batches of this many:
# enough for each of a process's `threads` to take one signal after another
# (see decompose_batch()), few enough for progress to move often.
batch_size <- function(threads) 4L * threads


# The signals of a set as a named list: the columns of a matrix, mts or
# data frame, the elements of a list.
set_signals <- function(x) {
  signals <- if (is.matrix(x)) {
    lapply(seq_len(ncol(x)), function(j) x[, j])
  } else {
    as.list(x)
  }
  names(signals) <- signal_names(if (is.matrix(x)) colnames(x) else names(x),
                                 length(signals))
  signals
}

# The names given, with "signal<i>" for each signal i without one.
signal_names <- function(given, n) {
  if (is.null(given)) given <- character(n)
  unnamed <- is.na(given) | given == ""
  given[unnamed] <- paste0("signal", seq_len(n)[unnamed])
  given
}

# The positions of the members of a set (a named list) that can be
# decomposed, and the table of those that cannot (NULL when none): their
# position, name and what `problem_of` says is wrong with them, reported as
# bad_signals says (report_bad_signals()).
usable_members <- function(members, problem_of, bad_signals, where) {
  problems <- lapply(members, problem_of)
  bad <- which(!vapply(problems, is.null, TRUE))
  if (length(bad) == 0L) return(list(positions = seq_along(members), problems = NULL))
  table <- data.frame(position = bad, signal = names(members)[bad],
                      problem = as.character(unlist(problems[bad])),
                      stringsAsFactors = FALSE, row.names = NULL)
  report_bad_signals(table, length(members), bad_signals, where)
  list(positions = setdiff(seq_along(members), bad), problems = table)
}

# The most bad signals named in one message; the rest are counted.
max_signals_listed <- 10L

# Stops with, or warns of, the bad signals of a set of n; `where` says what
# a position counts ("column", "element").
report_bad_signals <- function(problems, n, bad_signals, where) {
  if (bad_signals == "skip" && nrow(problems) < n) {
    warning(sprintf("%d of %d signals skipped:\n", nrow(problems), n),
            bad_signal_lines(problems, where), call. = FALSE)
    return(invisible())
  }
  heading <- if (n == 1L) {
    "the one signal of `x` cannot be decomposed:\n"
  } else if (nrow(problems) == n) {
    sprintf("none of the %d signals of `x` can be decomposed:\n", n)
  } else {
    sprintf("%d of the %d signals of `x` cannot be decomposed:\n",
            nrow(problems), n)
  }
  advice <- if (nrow(problems) < n) {
    "\nRepair or remove them, or use fif(x, bad_signals = \"skip\") to decompose the others."
  }
  stop(heading, bad_signal_lines(problems, where), advice, call. = FALSE)
}

bad_signal_lines <- function(problems, where) {
  shown <- utils::head(problems, max_signals_listed)
  lines <- sprintf("* \"%s\" (%s %d) %s", shown$signal, where,
                   shown$position, shown$problem)
  if (nrow(problems) > nrow(shown)) {
    lines <- c(lines, sprintf("* ... and %d more",
                              nrow(problems) - nrow(shown)))
  }
  paste(lines, collapse = "\n")
}

# The set of the named list of decompositions `decompositions` ("fif"), with
# the table of the signals skipped, if any.
new_fif_set <- function(decompositions, skipped = NULL) {
  new_member_set(decompositions, "fif_set", "fif", skipped = skipped)
}

# A set of class `class` of the named list `members`, each of class
# `member_class`, with the attributes `...`; an error when a member is of
# another class or unnamed.
new_member_set <- function(members, class, member_class, ...) {
  problem <- if (!all(vapply(members, inherits, TRUE, member_class))) {
    paste0("every member must be of class \"", member_class, "\"")
  } else if (length(members) > 0L && (is.null(names(members)) || anyNA(names(members)))) {
    "every member must be named"
  }
  validated(structure(members, class = class, ...), problem, paste("set of", member_class))
}

# Decomposes a batch of checked signals on whichever process the plan chose,
# on the threads the set was granted, and reports one step of progress per
# signal; returns what kept_value() keeps of each decomposition, named after
# the signals.  The signals shorter than `one_per_thread_below` samples (by
# default the native thread policy's) are decomposed side by side, one per
# thread; each longer one with all the threads in turn.  A function of the
# package's namespace, so that sending it to a worker sends no data with it.
decompose_batch <- function(signals, controls, tick, one_per_thread_below =
                              thread_policy()[["one_per_thread_below"]],
                            keep = NULL) {
  with_threads(controls$threads,
               decompose_signals(signals, controls, tick, one_per_thread_below, keep))
}

# decompose_batch()'s work, once the threads of this process are set.
decompose_signals <- function(signals, controls, tick, one_per_thread_below, keep) {
  values <- vector("list", length(signals))
  names(values) <- names(signals)
  short <- lengths(signals) < one_per_thread_below
  if (any(short)) {
    decompositions <- tryCatch(
      decomposed_side_by_side(signal_shape, signals[short], controls),
      # Decomposed one by one instead, to tell which signal fails.
      error = function(e) lapply(signals[short], attempt_one, shape = signal_shape,
                                 controls = controls))
    values[short] <- lapply(decompositions, kept_value, keep = keep)
    tick(amount = sum(short))
  }
  for (i in which(!short)) {
    values[i] <- list(kept_value(attempt_one(signals[[i]], signal_shape, controls), keep))
    tick()
  }
  values
}

# The decomposition of one checked input of `shape` on the threads already
# set, or a failure.
attempt_one <- function(x, shape, controls) {
  attempt(decomposed(shape, x, controls), "failed to decompose")
}

# Applies the function of this package named `fun` to each batch of
# signals (with `keep` when it is a function) through the user's future
# plan (see worker_function()), or in a plain loop in this session when
# future.apply is not installed.
map_batches <- function(batches, fun, ..., keep = NULL,
                        use_future = requireNamespace("future.apply",
                                                      quietly = TRUE)) {
  run <- worker_function(fun, keep)
  if (use_future) {
    # future.seed = NULL: a decomposition draws no random numbers, so no
    # streams are set up for it and nothing checks for them.
    return(future.apply::future_lapply(batches, run, ..., future.seed = NULL))
  }
  if (requireNamespace("future", quietly = TRUE) &&
      !inherits(future::plan(), "sequential")) {
    stop("the signals are to be spread over the plan set with ",
         "future::plan(), which needs the package future.apply: ",
         "install.packages(\"future.apply\").", call. = FALSE)
  }
  lapply(batches, run, ...)
}

# A function to call once per signal decomposed: a progressr progressor of
# n steps, closed when the caller returns, or one that does nothing.
set_progressor <- function(n, envir = parent.frame()) {
  if (!requireNamespace("progressr", quietly = TRUE)) return(no_progress)
  progressr::progressor(steps = n, envir = envir)
}

# Defined here rather than inside set_progressor(), whose frame would be
# sent to workers along with the function; enclosed by the base
# environment, so that a worker need not load the namespace to read it.
no_progress <- local(function(...) invisible(NULL), baseenv())
