# Methods of every decomposition (the parent class "fif_decomposition" of
# "fif", "fif_joint" and "fif2d"), written once over the accessors of
# fif-object.R.  What differs between the shapes are two small methods:
# imf_periods(), the scale of each IMF, and part_coordinates(), where each
# value of a part lies.

#' Keep some IMFs of a decomposition
#'
#' `d[i]` keeps the IMFs selected by `i` and adds the others to the
#' residual, so that the IMFs and the residual of the result still add up to
#' the signal (or the image, or each channel).  The IMFs keep their names:
#' `d[2:3]` has the IMFs `IMF2` and `IMF3`, and its residual holds `IMF1`,
#' `IMF4`, ... and the old residual.  The filter iterations and mask
#' lengths of the kept IMFs are kept with them; any other element of the
#' decomposition (such as the controls) is kept as it is.  A joint
#' decomposition also selects channels (see \code{\link[=[.fif_joint]{d[i, j]}}).
#'
#' `d[["residual"]]` is an element, as for a list, and for a joint
#' decomposition `d[["DAX"]]` is the decomposition of the channel `DAX` as
#' a single signal's; a name that is neither is an error rather than
#' `NULL`.
#'
#' @param x A decomposition returned by [fif()] or [fif2d()].
#' @param i Which IMFs to keep: positions (`2:4`), negative positions for
#'   those to drop (`-1`), IMF names (`c("IMF2", "IMF3")`) or a logical
#'   vector with one value per IMF.  Each IMF may be selected once.
#' @return A decomposition of the class of `x` with the selected IMFs, in
#'   the order selected.
#' @seealso [fif()], [fif2d()]; [as.matrix()][as.matrix.fif()] to add IMFs
#'   up in bands of your own.
#' @aliases [.fif [.fif2d
#' @examples
#' d <- fif(datasets::co2)
#' d[2:3]
#' # The slow IMFs go into the residual: a smoothed series.
#' smooth <- d[1]$residual
#' # Still adds up to the signal.
#' max(abs(rowSums(as.matrix(d[1])) - datasets::co2))
#' # The relief of the volcano without its finest texture.
#' relief <- fif2d(datasets::volcano)[1]$residual
#' # One channel of a joint decomposition.
#' fif(datasets::EuStockMarkets, joint = TRUE)[["DAX"]]
#' @export
`[.fif_decomposition` <- function(x, i) {
  if (missing(i)) return(x)
  keep_imfs(x, imf_positions(imf_labels(x), i))
}

#' @rdname sub-.fif_decomposition
#' @param name The name of an element of the decomposition (`"imfs"`,
#'   `"residual"`, ...), or for a joint decomposition of one of its
#'   channels, whose decomposition it gives as a single signal's; any other
#'   name is an error.  A number selects an element, as for a list.
#' @export
`[[.fif_decomposition` <- function(x, name) {
  if (is.character(name) && length(name) == 1L && !name %in% names(x)) {
    part <- named_part(x, name)
    if (is.null(part)) {
      stop("a ", describe_decomposition(x), " has no element \"", name, "\"; its ",
           "elements are ", paste(names(x), collapse = ", "), part_names_text(x), ".",
           call. = FALSE)
    }
    return(part)
  }
  NextMethod()
}

# The part of decomposition x that `name` names beside its elements (a
# channel of a joint decomposition), or NULL.
named_part <- function(x, name) UseMethod("named_part")

#' @export
named_part.fif_decomposition <- function(x, name) NULL

# ", and its channels a, b" where x names parts beside its elements.
part_names_text <- function(x) {
  if (!inherits(x, "fif_joint")) return("")
  paste0(", and its channels ", paste(channel_names(x), collapse = ", "))
}

#' @rdname combine
#' @export
combine.fif_decomposition <- function(x, ..., tolerance = 0.1) {
  check_dots_empty(...)
  check_argument(is_single_number(tolerance) && tolerance >= 0, "tolerance",
                 "a single number of at least 0")
  if (imf_count(x) < 2L) return(x)
  merge_imfs(x, same_period_runs(imf_periods(x), tolerance))
}

# The scale of each IMF of decomposition x, in samples or pixels (NA for
# an IMF without one), as combine() compares them.
imf_periods <- function(x) UseMethod("imf_periods")

#' Every value of a decomposition in a data frame
#'
#' One row per sample (or pixel, or sample of a channel) with the columns
#' that say where it lies, followed by one column per component: `IMF1`
#' to `IMFk`, then `residual`.  With `long = TRUE`, one row per component
#' and value: the column `component`, the columns that say where, and
#' `value`; the form ggplot2's facets and dplyr's grouped verbs take.
#' Where a value lies is its `time` for a signal (the time of a time
#' series, the index of a zoo series, else the sample number), its
#' `channel` and `time` for a joint decomposition, and its `row` and
#' `column` for an image.
#'
#' @param x A decomposition returned by [fif()] or [fif2d()].
#' @param row.names,optional Passed to [data.frame()] (`optional` is
#'   ignored).
#' @param long Whether to give one row per component and value instead of
#'   one column per component.  For a joint decomposition `TRUE` by
#'   default, in the order of [as.data.frame.fif_joint()].
#' @param ... Not used: an argument given here is an error.
#' @return A data frame; in long form, `component` is a factor of the
#'   components in their order and the values of each component come one
#'   after another.
#' @seealso [as.matrix.fif()], [as.array.fif2d()]
#' @examples
#' head(as.data.frame(fif2d(datasets::volcano)))
#' head(as.data.frame(fif2d(datasets::volcano), long = TRUE))
#' @export
as.data.frame.fif_decomposition <- function(x, row.names = NULL, optional = FALSE, ...,
                                            long = FALSE) {
  check_dots_empty(..., ignored = "stringsAsFactors")
  where <- part_coordinates(x)
  values <- component_columns(x)
  if (!long) {
    return(data.frame(where, values, row.names = row.names, check.names = FALSE))
  }
  components <- colnames(values)
  do.call(data.frame, c(
    list(component = factor(rep(components, each = nrow(values)), levels = components)),
    lapply(where, rep, times = length(components)),
    list(value = as.vector(values), row.names = row.names)))
}

# Where each value of a part of decomposition x lies, as a data frame of
# one row per value of the residual, in its order.
part_coordinates <- function(x) UseMethod("part_coordinates")

# The components of x as the columns of a matrix, IMF1 ... IMFk, residual,
# each running through the values of a part in the order of the residual.
component_columns <- function(x) {
  axis <- imf_layout(x)$axis
  imfs <- plain_imfs(x)
  last <- length(dim(imfs))
  if (axis != last) imfs <- aperm(imfs, c(seq_len(last)[-axis], axis))
  cbind(matrix(imfs, nrow = length(x$residual), ncol = imf_count(x),
               dimnames = list(NULL, imf_labels(x))),
        residual = as.vector(x$residual))
}

#' @rdname hilbert
#' @export
hilbert.fif_decomposition <- function(x, ...) {
  stop("hilbert() follows IMFs along a time axis, and a ", describe_decomposition(x),
       " (class \"", class(x)[1L], "\") has none.", call. = FALSE)
}

#' @rdname hilbert
#' @export
hilbert.default <- function(x, ...) {
  stop("hilbert() reads a decomposition returned by fif(), not ", describe_class(x),
       if (is.numeric(x) && !is.object(x)) "; decompose the signal first: hilbert(fif(x))", ".",
       call. = FALSE)
}
