# Channels decomposed together: every IMF is extracted from all channels of
# a record with one mask and one power of its filter, so that IMF k of
# every channel is the same band.  The object, its constructor and its
# validator; the methods are in fif-joint-methods.R.

#' Decompose the channels of a record together
#'
#' `fif(x, joint = TRUE)` decomposes the channels (columns) of a record
#' together: every IMF is extracted from all channels with the same mask
#' and the same number of filter iterations, so that IMF k is the same band
#' of scales in every channel and the channels can be compared mode by mode
#' (amplitudes, phases, which one leads).  Decomposed one by one, as
#' `fif(x)` does for a matrix, each channel gets its own number of IMFs and
#' its own scales: a rhythm the channels share can land in IMF 4 of one and
#' IMF 6 of another.
#'
#' The mask of each IMF is the shortest that the rule of [fif()] gives for
#' any channel still oscillating (more than three extrema): the channel
#' whose residual has the densest extrema decides.  A mask no longer than
#' any channel's own never takes a channel's fastest oscillation left
#' together with a slower one of the same channel, so a band holds one
#' rhythm of each channel; the price is that a channel with nothing at
#' that scale gets a small IMF there.  A longer mask (the median or the
#' longest channel's) merges the fast rhythm of one channel with a slower
#' one it also holds: in `bench/joint` (in the source package), three
#' channels sharing a rhythm of period 40, each with one of its own of
#' period 9, 15 or 150, have the shared rhythm in one IMF of all three,
#' within 5%, in all of 50 random draws with this rule, and in 1 and 0 of
#' them with the median and the longest: there the mask of the IMF before
#' the rhythm's, set by a channel whose extrema are sparser, is too long
#' and takes some 12% of the shared rhythm in every channel.  The filter of each IMF is applied as
#' many times as the channels together need: its convergence test adds the
#' channels' changes and norms, each channel scaled to a unit sum of
#' absolute values first.  Each channel's ends are treated as `boundary`
#' says, channel by channel.  The decomposition stops when no channel has
#' more than three extrema left.  A record of one channel would be
#' decomposed exactly as `fif()` decomposes that channel alone; it is
#' refused, as nothing is gained.
#'
#' @param x A numeric matrix or multivariate time series (`mts`) with one
#'   channel per column, a data frame of numeric columns, or a list of
#'   numeric vectors of one length: at least two channels, no more channels
#'   than samples, no missing values.  Or a list of such records (a set),
#'   each decomposed jointly, spread over the future plan as [fif_set]
#'   describes.
#' @return An object of class `"fif_joint"`: a list with
#'   \describe{
#'     \item{imfs}{an array of samples x IMFs x channels, named `IMF1`,
#'       ... and after the channels, with the `tsp()` of `x` when `x` is a
#'       multivariate time series;}
#'     \item{residual}{a matrix of samples x channels (a multivariate time
#'       series like `x` when `x` is one): each channel less its IMFs;}
#'     \item{nimf, iterations, mask_length, controls}{as for [fif()], one
#'       value per IMF for all channels.}
#'   }
#'   Read it with [print()][print.fif_joint()], [summary()][summary.fif_joint()],
#'   [plot()][plot.fif_joint()], \code{\link[=[.fif_joint]{d[i, j]}},
#'   [as.data.frame()][as.data.frame.fif_joint()], [hilbert()] and
#'   [phase_locking()].  For a set, a list of class `"fif_joint_set"`.
#' @seealso [fif()], [phase_locking()]
#' @examples
#' d <- fif(datasets::EuStockMarkets, joint = TRUE)
#' d
#' summary(d)
#' plot(d, which = 4:7)
#' plot(phase_locking(d))
#' @name fif_joint
NULL

# The channels of a record as a double matrix (a time series keeps its
# time base), or an error naming what is wrong.
joint_channels <- function(x) {
  record <- checked_record(x)
  if (!is.null(record$problem)) stop("`x` ", record$problem, call. = FALSE)
  record$channels
}

# Why record x cannot be decomposed jointly, as the rest of a sentence
# about it ("has 1 channel; ..."), or NULL when it can.
record_problem <- function(x) checked_record(x)$problem

# Record x checked: a list of its `channels` as joint_channels() gives
# them, or of the `problem` that stops it, as record_problem() words it.
checked_record <- function(x) {
  if (is.data.frame(x) || (is.list(x) && !is.object(x))) {
    problem <- columns_problem(x)
    if (!is.null(problem)) return(list(problem = problem))
    x <- matrix(unlist(lapply(x, as.double), use.names = FALSE), ncol = length(x),
                dimnames = list(NULL, signal_names(names(x), length(x))))
  }
  problem <- record_shape_problem(x)
  if (!is.null(problem)) return(list(problem = problem))
  colnames(x) <- signal_names(colnames(x), ncol(x))
  bad <- which(!is.finite(x), arr.ind = TRUE)
  if (nrow(bad) > 0L) {
    return(list(problem = paste0(
      "must not contain NA, NaN or infinite values; channel \"", colnames(x)[bad[1L, 2L]],
      "\" has one at sample ", bad[1L, 1L], " (", nrow(bad), " in all). Remove or ",
      "interpolate them first.")))
  }
  storage.mode(x) <- "double"
  list(channels = x)
}

# What is wrong with the shape of record x, a matrix of channels, or NULL.
record_shape_problem <- function(x) {
  if (!(is.matrix(x) && (is.numeric(x) || is.logical(x)))) {
    return(paste0("must be a numeric matrix, a multivariate time series, a data ",
                  "frame of numeric columns or a list of numeric vectors of one ",
                  "length, not ", describe_class(x), "."))
  }
  if (ncol(x) < 2L) {
    return(paste0("has ", ncol(x), " channel", if (ncol(x) == 1L) "" else "s",
                  "; a joint decomposition needs at least 2 (decompose a single ",
                  "signal with fif(x))."))
  }
  if (ncol(x) > nrow(x)) {
    return(paste0("has ", ncol(x), " channels of ", nrow(x), " samples: more ",
                  "channels than samples; are the channels in the rows? Use t(x)."))
  }
  if (nrow(x) > .Machine$integer.max %/% ncol(x)) {
    return(paste0("has too many samples for a joint decomposition (at most ",
                  format(.Machine$integer.max %/% ncol(x), big.mark = ","),
                  " per channel with ", ncol(x), " channels)."))
  }
  NULL
}

# What is wrong with the columns of a data frame or the vectors of a list
# as the channels of a record (the first that is not numeric or not as
# long as the first), or NULL.
columns_problem <- function(x) {
  if (length(x) == 0L) return("holds no channels.")
  names <- signal_names(names(x), length(x))
  for (j in seq_along(x)) {
    v <- x[[j]]
    if (!(is.numeric(v) || is.logical(v)) || !is.null(dim(v))) {
      return(paste0("has channel \"", names[j], "\", which is not a numeric vector but ",
                    describe_class(v), "."))
    }
    if (length(v) != length(x[[1L]])) {
      return(paste0("must have channels of one length: \"", names[1L], "\" has ",
                    length(x[[1L]]), " samples, \"", names[j], "\" ", length(v), "."))
    }
  }
  NULL
}

# Whether x is a set of records to decompose jointly one by one: a list of
# matrices or data frames.
is_joint_set <- function(x) {
  is.list(x) && !is.data.frame(x) && length(x) > 0L &&
    all(vapply(x, function(r) is.matrix(r) || is.data.frame(r), TRUE))
}

# Decomposes the checked channels (a double matrix, or an mts) together
# with checked controls, each channel's ends treated as controls$boundary
# says, on at most controls$threads threads.  `rule` picks the mask of each
# IMF among the channels' (see ?fif_joint); other than fif()'s
# only for bench/joint's comparison.
decompose_joint <- function(x, controls, rule = joint_mask_rule) {
  decompose_shape(joint_shape(rule), x, controls)
}

# The rule by which fif() picks each IMF's mask among the channels': the
# shortest any channel gives (see ?fif_joint).
joint_mask_rule <- "shortest"

# Channels decomposed together, as decompose_shape() takes a shape, their
# masks chosen by `rule`: each channel's ends treated as one signal's
# before, and undone after, for all channels at once.
joint_shape <- function(rule) list(
  check_memory = function(x, controls) {
    check_memory(signal_need(nrow(x), controls, ncol(x)), length(x),
                 changes = signal_changes(controls))
  },
  values = function(x) {
    samples <- unclass(x)
    attr(samples, "tsp") <- NULL
    samples
  },
  prepare = function(values, controls) {
    prepared <- aligned_preparations(lapply(
      seq_len(ncol(values)), function(j) boundary_prepare(values[, j], controls$boundary)))
    signals <- matrix(unlist(lapply(prepared, `[[`, "signal"), use.names = FALSE),
                      ncol = length(prepared), dimnames = list(NULL, colnames(values)))
    list(signals = signals, window = prepared[[1L]]$window, samples = values,
         treated = !is.null(prepared[[1L]]$trend) || nrow(signals) != nrow(values))
  },
  run = function(prepared, controls) {
    controls$joint_rule <- rule
    .Call(ondo_r$ondo_decompose_joint, prepared$signals, native_controls(controls),
          prepared$window)
  },
  finish = function(raw, prepared, x, controls) {
    if (prepared$treated) {
      residual <- .Call(ondo_r$ondo_record_residual, prepared$samples, raw$imfs)
      dimnames(residual) <- dimnames(raw$residual)
      raw$residual <- residual
    }
    new_fif_joint(raw, x, controls = recorded_controls(controls))
  })

# The prepared channels on one extended length: a channel whose
# preparation is shorter (one left all zeros by its trend, which is not
# extended by prediction) gets zeros on both sides to the common window.
aligned_preparations <- function(prepared) {
  lengths <- vapply(prepared, function(p) length(p$signal), 1L)
  firsts <- vapply(prepared, function(p) p$window[1L], 1L)
  first <- max(firsts)
  size <- max(lengths - firsts) + first
  lapply(prepared, function(p) {
    before <- first - p$window[1L]
    after <- size - length(p$signal) - before
    if (before == 0L && after == 0L) return(p)
    p$signal <- c(numeric(before), p$signal, numeric(after))
    p$window[1L] <- first
    p
  })
}

# Decomposes a set of records, each jointly, through the user's future
# plan as sets of signals go (see decompose_set()), keeping of each
# decomposition keep's value of it (the decomposition when keep is NULL).
decompose_joint_set <- function(x, controls, bad_signals, keep = NULL) {
  names(x) <- signal_names(names(x), length(x))
  usable <- usable_members(x, record_problem, bad_signals, "element")
  records <- lapply(x[usable$positions], joint_channels)
  check_memory(set_need(vapply(records, nrow, 1L), controls, vapply(records, ncol, 1L)),
               sum(lengths(records)), changes = signal_changes(controls))
  tick <- if (controls$progress) set_progressor(length(records)) else no_progress
  controls <- set_controls(controls)
  values <- map_batches(lapply(seq_along(records), function(i) records[i]),
                        "decompose_joint_batch", controls = controls, tick = tick,
                        keep = keep)
  set_result(do.call(c, values), usable$positions, length(x), usable$problems,
             bad_signals, "element", if (is.null(keep)) new_fif_joint_set else kept_values)
}

new_fif_joint_set <- function(decompositions, skipped = NULL) {
  new_member_set(decompositions, "fif_joint_set", "fif_joint", skipped = skipped)
}

# Decomposes a batch of checked records on whichever process the plan
# chose, one after another on the threads the set was granted; returns what
# kept_value() keeps of each.
decompose_joint_batch <- function(records, controls, tick, keep = NULL) {
  with_threads(controls$threads, lapply(records, function(r) {
    value <- kept_value(attempt_one(r, joint_shape(joint_mask_rule), controls), keep)
    tick()
    value
  }))
}

# The "fif_joint" object of the channels x (as joint_channels() gives
# them) from the native result `raw` with its residual brought back to x.
# The native result names the IMFs and channels already; naming them again
# would copy the array.
new_fif_joint <- function(raw, x, ...) {
  with_imf_count(new_decomposition(
    list(imfs = with_time_base(raw$imfs, x), residual = with_time_base(raw$residual, x)),
    raw, list(...), "fif_joint"))
}

joint_layout_problem <- function(x) {
  dims <- dim(x$imfs)
  if (length(dims) != 3L) {
    "`imfs` must be an array of samples x IMFs x channels"
  } else if (!identical(dim(x$residual), dims[c(1L, 3L)])) {
    "`residual` must be a matrix of samples x channels"
  } else if (!identical(dimnames(x$imfs)[[3L]], colnames(x$residual))) {
    "the channels of `imfs` and `residual` must have the same names"
  } else if (stats::is.ts(x$residual) && !identical(stats::tsp(x$imfs), stats::tsp(x$residual))) {
    "`imfs` and `residual` must have the same time base"
  }
}
