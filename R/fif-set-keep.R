# What a set sends back from where its signals are decomposed: each
# decomposition whole, or the value of the user's `keep` function of it,
# or why there is neither.  A signal that fails leaves the others' values
# alone; the set reports the failed ones once all are done, as
# `bad_signals` says.

# keep as fif() takes it: NULL (the decompositions themselves) or a
# function of one decomposition.
checked_keep <- function(keep) {
  check_argument(is.null(keep) || is.function(keep), "keep",
                 paste("NULL or a function of one decomposition, not",
                       describe_class(keep)))
  keep
}

# Refuses keep for a single input, which fif() returns whole.
refuse_keep_for_one <- function(keep) {
  if (is.null(keep)) return(invisible())
  stop("`keep` is applied to each decomposition of a set of signals or ",
       "records; `x` is one: call the function on fif(x) instead.",
       call. = FALSE)
}

# The value kept of d, a decomposition or a failure: d itself when keep is
# NULL, else keep(d), or a failure when d is one or keep fails.
kept_value <- function(d, keep) {
  if (is.null(keep) || is_failure(d)) return(d)
  attempt(keep(d), "failed in `keep`")
}

# The value of expr, or a failure saying `what` and the error's message.
# Only errors are caught: an interrupt stops the set, as it always did.
attempt <- function(expr, what) {
  tryCatch(expr, error = function(e) {
    structure(list(problem = paste0(what, ": ", conditionMessage(e))),
              class = "ondo_failure")
  })
}

is_failure <- function(value) inherits(value, "ondo_failure")

# The result of a set from `values`, the named values of its signals in
# order (decompositions, kept values or failures) and `positions`, their
# positions among all `n` signals of x; `skipped` is the table of signals
# left out before any work (or NULL).  build(values, skipped) makes the
# result of the values that did not fail.  Failures are reported once,
# with the problem of each, as `bad_signals` says: "error" stops with the
# result of the others in the error's `result`, "skip" warns and adds them
# to the result's table of skipped signals.
set_result <- function(values, positions, n, skipped, bad_signals, where, build) {
  failed <- vapply(values, is_failure, TRUE)
  if (!any(failed)) return(build(values, skipped))
  failures <- data.frame(
    position = positions[failed], signal = names(values)[failed],
    problem = vapply(values[failed], `[[`, "", "problem"),
    stringsAsFactors = FALSE, row.names = NULL)
  left_out <- rbind(skipped, failures)
  left_out <- left_out[order(left_out$position), , drop = FALSE]
  rownames(left_out) <- NULL
  result <- build(values[!failed], left_out)
  report_failed_signals(failures, n, length(result), bad_signals, where, result)
  result
}

# Warns of, or stops with, the signals of a set of n that failed, when
# `kept` signals gave a value.  The error carries `result`, the values of
# the others, so that no work is lost to a few failures.
report_failed_signals <- function(failures, n, kept, bad_signals, where, result) {
  lines <- bad_signal_lines(failures, where)
  if (bad_signals == "skip" && kept > 0L) {
    warning(sprintf("%d of %d signals failed and were left out:\n", nrow(failures), n),
            lines, call. = FALSE)
    return(invisible())
  }
  heading <- sprintf("%d of the %d signals of `x` failed:\n", nrow(failures), n)
  advice <- if (kept > 0L) {
    paste0("\nThe values of the other ", kept, " are this error's `result`; ",
           "fif(x, bad_signals = \"skip\") returns them with a warning.")
  }
  stop(structure(class = c("ondo_failed_signals", "error", "condition"),
                 list(message = paste0(heading, lines, advice), call = NULL,
                      result = result)))
}

# A set's kept values, as set_result() builds them: a plain named list,
# with the table of the signals left out, if any.
kept_values <- function(values, skipped) {
  if (!is.null(skipped)) attr(values, "skipped") <- skipped
  values
}
