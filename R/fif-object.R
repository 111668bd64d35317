# The decomposition object: built from the native routine's list, read by
# the methods in methods.R.

# The "fif" object of signal x (a double vector or a ts, as checked by
# signal_samples()) from a native result `raw`: list(imfs = one column per
# IMF, residual, nimf, ...).  The IMFs are named and carry x's time base;
# raw's further elements (e.g. the iterations of each IMF) and further named
# arguments (e.g. the controls a decomposition was made with) are kept as
# elements of the object.
new_fif <- function(raw, x, ...) {
  nimf <- as.integer(raw$nimf)
  imfs <- raw$imfs
  # The native result names its columns already; naming them again would
  # copy the matrix.
  if (!identical(dimnames(imfs), list(NULL, imf_names(nimf)))) {
    dimnames(imfs) <- list(NULL, imf_names(nimf))
  }
  parts <- c("imfs", "residual", "nimf")
  structure(c(list(imfs = with_time_base(imfs, x),
                   residual = with_time_base(raw$residual, x),
                   nimf = nimf),
              raw[setdiff(names(raw), parts)], list(...)),
            class = "fif")
}

imf_names <- function(nimf) {
  if (nimf > 0L) paste0("IMF", seq_len(nimf)) else character(0)
}

# values (a vector, or a matrix of one column per series) as a ts on the
# time base of `like` when `like` is a ts, with the very tsp() of `like`
# (ts() would compute an end that may differ in its last bits); values
# unchanged otherwise.
# A zoo series (an xts among them) gives its index to a zoo of `values`.
with_time_base <- function(values, like) {
  if (is_zoo(like)) return(zoo::zoo(values, zoo::index(like)))
  time_base <- stats::tsp(like)
  if (is.null(time_base)) return(values)
  values <- stats::ts(values, start = time_base[1L], end = time_base[2L],
                      frequency = time_base[3L], names = colnames(values))
  stats::tsp(values) <- time_base
  values
}

# The IMFs as a plain n x k matrix with their column names.
imf_matrix <- function(x) {
  imfs <- x$imfs
  matrix(as.vector(imfs), nrow = NROW(imfs),
         dimnames = list(NULL, colnames(imfs)))
}

# The time of each sample: the time of a ts, the index of a zoo series,
# else the sample number.
sample_times <- function(x) {
  if (is_zoo(x$residual)) return(zoo::index(x$residual))
  if (stats::is.ts(x$residual)) as.vector(stats::time(x$residual)) else
    seq_along(x$residual)
}

# Whether the samples of decomposition x have times of their own (a ts or a
# zoo series) rather than numbers.
has_times <- function(x) stats::is.ts(x$residual) || is_zoo(x$residual)

is_zoo <- function(x) inherits(x, "zoo")

# The samples of a checked signal as the filtering takes them: a double
# vector or a ts; a zoo series gives its values (its index goes back onto
# the result).
filtered_samples <- function(x) if (is_zoo(x)) as.double(zoo::coredata(x)) else x

# Samples per unit of time: the frequency of a ts, else 1.
samples_per_unit <- function(x) {
  time_base <- stats::tsp(x$residual)
  if (is.null(time_base)) 1 else time_base[3L]
}

# The signal the decomposition came from: its IMFs plus its residual.
reconstructed_signal <- function(x) {
  as.vector(x$residual) + rowSums(imf_matrix(x))
}

#' Keep some IMFs of a decomposition
#'
#' `d[i]` keeps the IMFs selected by `i` and adds the others to the
#' residual, so that the IMFs and the residual of the result still add up to
#' the signal.  The IMFs keep their names: `d[2:3]` has the IMFs `IMF2` and
#' `IMF3`, and its residual holds `IMF1`, `IMF4`, ... and the old residual.
#' The filter iterations and mask lengths of the kept IMFs are kept with
#' them; any other element of the decomposition (such as the controls) is
#' kept as it is.
#'
#' @param x A decomposition returned by [fif()].
#' @param i Which IMFs to keep: positions (`2:4`), negative positions for
#'   those to drop (`-1`), IMF names (`c("IMF2", "IMF3")`) or a logical
#'   vector with one value per IMF.  Each IMF may be selected once.
#' @return A decomposition (class `"fif"`) with the selected IMFs, in the
#'   order selected.
#' @seealso [fif()]; [as.matrix()][as.matrix.fif()] to add IMFs up in
#'   bands of your own.
#' @examples
#' d <- fif(datasets::co2)
#' d[2:3]
#' # The slow IMFs go into the residual: a smoothed series.
#' smooth <- d[1]$residual
#' # Still adds up to the signal.
#' max(abs(rowSums(as.matrix(d[1])) - datasets::co2))
#' @export
`[.fif` <- function(x, i) {
  if (missing(i)) return(x)
  keep <- imf_positions(colnames(x$imfs), i)
  imfs <- imf_matrix(x)
  dropped <- imfs[, setdiff(seq_len(x$nimf), keep), drop = FALSE]
  x$residual <- x$residual + rowSums(dropped)
  x$imfs <- with_time_base(imfs[, keep, drop = FALSE], x$residual)
  x$nimf <- length(keep)
  keep_per_imf(x, keep)
}

# Elements of a decomposition with one value per IMF.
per_imf_elements <- c("iterations", "mask_length")

# x with only the values of the IMFs numbered `kept` in its elements of one
# value per IMF.
keep_per_imf <- function(x, kept) {
  for (name in intersect(per_imf_elements, names(x))) x[[name]] <- x[[name]][kept]
  x
}

# Positions of the IMFs selected by i among the IMFs named `names` (as for
# `[` on a vector with these names), or an error saying what is allowed.
imf_positions <- function(names, i) {
  nimf <- length(names)
  if (!(is.numeric(i) || is.character(i) || is.logical(i))) {
    stop("IMFs are selected by position, name or a logical vector, not ",
         describe_class(i), ".", call. = FALSE)
  }
  if (is.logical(i) && length(i) != nimf) {
    stop("a logical selection needs one value per IMF (", nimf, "), not ",
         length(i), ".", call. = FALSE)
  }
  if (anyNA(i)) stop("the selection of IMFs must not contain NA.", call. = FALSE)
  if (is.numeric(i) && any(abs(i) > nimf)) {
    stop("there are ", nimf, " IMFs; no IMF ", i[abs(i) > nimf][1L], ".",
         call. = FALSE)
  }
  positions <- stats::setNames(seq_len(nimf), names)[i]
  unknown <- is.na(positions)
  if (any(unknown)) {
    stop("no IMF named \"", i[unknown][1L], "\"; the IMFs are ",
         paste(names, collapse = ", "), ".", call. = FALSE)
  }
  if (anyDuplicated(positions)) {
    stop("each IMF can be kept once; ", names(positions)[anyDuplicated(positions)],
         " is selected twice.", call. = FALSE)
  }
  unname(positions)
}
