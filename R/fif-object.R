# The decomposition objects and the one place that knows how their parts
# hang together.  A decomposition (class "fif", "fif_joint" or "fif2d",
# each with the parent class "fif_decomposition") is
# a list with `imfs`, the IMFs stacked along one dimension of an array,
# `residual`, `nimf` (their number, kept for the user to read), one value
# per IMF in `iterations` and `mask_length`, and the controls.  Each class
# says along which dimension its IMFs lie (imf_layout()); everything that
# counts, picks, drops or merges IMFs goes through the accessors and
# with_imfs() below, so the methods are written once for every class.

# How each class lays out its IMFs: `imfs`, the element that holds them (or
# their readings); `axis`, the dimension of it that counts the IMFs;
# `timed_imfs`, whether it carries the time base of the residual as well (a
# signal's IMFs are a ts or a zoo series like the signal, a joint record's
# array has the tsp() of a multivariate series); `problem`, the
# function that says what is wrong with a decomposition's own layout, if
# anything.  A Hilbert transform's IMFs are its tracks of amplitudes; it
# is no decomposition and has its own validator.
imf_layouts <- list(
  fif = list(imfs = "imfs", axis = 2L, timed_imfs = TRUE, problem = "signal_layout_problem"),
  fif_joint = list(imfs = "imfs", axis = 2L, timed_imfs = TRUE,
                   problem = "joint_layout_problem"),
  fif2d = list(imfs = "imfs", axis = 3L, timed_imfs = FALSE, problem = "image_layout_problem"),
  fif_hilbert = list(imfs = "amplitude", axis = 2L, timed_imfs = FALSE))

imf_layout <- function(x) imf_layouts[[intersect(class(x), names(imf_layouts))[1L]]]

# The number of IMFs of a decomposition, read from its IMFs.
imf_count <- function(x) {
  layout <- imf_layout(x)
  dim(x[[layout$imfs]])[layout$axis]
}

# The names of the IMFs of a decomposition, in their order.
imf_labels <- function(x) {
  layout <- imf_layout(x)
  dimnames(x[[layout$imfs]])[[layout$axis]]
}

# The IMFs of x as a plain array (no time base), with their names.
plain_imfs <- function(x) {
  imfs <- x$imfs
  if (!imf_layout(x)$timed_imfs) return(imfs)
  if (length(dim(imfs)) > 2L) return(without_time_base(imfs))
  matrix(as.vector(imfs), nrow = NROW(imfs), dimnames = list(NULL, colnames(imfs)))
}

# IMF k of x as plain values shaped like the residual: a vector for a
# signal, a matrix of samples x channels, or an image.
imf_values <- function(x, k) {
  axis <- imf_layout(x)$axis
  drop_axis(take_along(plain_imfs(x), axis, k), axis)
}

# The part of x that carries its time base: a ts, a zoo series, or plain
# values whose samples are numbered.
time_base <- function(x) x$residual

# The number of samples of each part of x.
sample_count <- function(x) NROW(time_base(x))

# The time of each sample: the time of a ts, the index of a zoo series,
# else the sample number.
sample_times <- function(x) {
  series <- time_base(x)
  if (is_zoo(series)) return(zoo::index(series))
  if (stats::is.ts(series)) as.vector(stats::time(series)) else seq_len(NROW(series))
}

# Whether the samples of decomposition x have times of their own (a ts or a
# zoo series) rather than numbers.
has_times <- function(x) stats::is.ts(time_base(x)) || is_zoo(time_base(x))

# Samples per unit of time: the frequency of a ts, else 1.
samples_per_unit <- function(x) {
  span <- stats::tsp(time_base(x))
  if (is.null(span)) 1 else span[3L]
}

is_zoo <- function(x) inherits(x, "zoo")

# Elements of a decomposition with one value per IMF.
per_imf_elements <- c("iterations", "mask_length")

# x with the IMFs `imfs` (a plain array in x's layout, named) and the
# residual `residual`, the values of its elements of one value per IMF
# those of its IMFs numbered `kept`: the one way a decomposition's IMFs
# change, keeping `nimf`, the per-IMF elements and the time base in step.
with_imfs <- function(x, imfs, residual, kept) {
  x$residual <- residual
  x$imfs <- if (imf_layout(x)$timed_imfs) with_time_base(imfs, residual) else imfs
  for (name in intersect(per_imf_elements, names(x))) x[[name]] <- x[[name]][kept]
  with_imf_count(x)
}

# x with `nimf` set from its IMFs, checked: where every constructor and
# every change of the IMFs gets the stored count.
with_imf_count <- function(x) {
  x$nimf <- imf_count(x)
  validate_decomposition(x)
}

# x without the IMFs at positions other than `keep` (kept in that order):
# those go into the residual, so the parts still add up to the signal.
keep_imfs <- function(x, keep) {
  axis <- imf_layout(x)$axis
  imfs <- plain_imfs(x)
  dropped <- take_along(imfs, axis, setdiff(seq_len(imf_count(x)), keep))
  with_imfs(x, take_along(imfs, axis, keep), x$residual + sum_along(dropped, axis),
            keep)
}

# x with each run of IMFs that share a value of `group` (runs of adjacent
# IMFs, numbered in order) added up into one IMF, named anew; a merged IMF
# keeps the per-IMF values of its first part.
merge_imfs <- function(x, group) {
  axis <- imf_layout(x)$axis
  merged <- sum_groups_along(plain_imfs(x), axis, group)
  dimnames(merged)[[axis]] <- imf_names(dim(merged)[axis])
  with_imfs(x, merged, x$residual, which(!duplicated(group)))
}

imf_names <- function(nimf) {
  if (nimf > 0L) paste0("IMF", seq_len(nimf)) else character(0)
}

# The slices of array a at positions k of dimension `axis`, as an array.
take_along <- function(a, axis, k) {
  index <- rep(list(TRUE), length(dim(a)))
  index[[axis]] <- k
  do.call(`[`, c(list(a), index, list(drop = FALSE)))
}

# Array a without its dimension `axis`, which has one position.
drop_axis <- function(a, axis) {
  dims <- dim(a)[-axis]
  if (length(dims) == 1L) as.vector(a) else array(a, dims, dimnames(a)[-axis])
}

# The sum of array a over its dimension `axis`, in the order of that
# dimension, as a plain vector that runs through the other dimensions (as
# the values of a residual do).
sum_along <- function(a, axis) {
  last <- length(dim(a))
  if (axis != last) a <- aperm(a, c(seq_len(last)[-axis], axis))
  as.vector(rowSums(a, dims = last - 1L))
}

# Array a with the slices along `axis` that share a value of `group` added
# up, in the order of their first slice; the other dimensions keep their
# names, `axis` has none.
sum_groups_along <- function(a, axis, group) {
  dims <- dim(a)
  order <- c(axis, seq_along(dims)[-axis])
  sums <- rowsum(matrix(aperm(a, order), dims[axis]), group, reorder = FALSE)
  summed <- aperm(array(sums, c(nrow(sums), dims[-axis])), order(order))
  names <- dimnames(a)
  if (!is.null(names)) {
    names[axis] <- list(NULL)
    dimnames(summed) <- names
  }
  summed
}

# x when it is a well-formed decomposition of its class, else an error
# saying what is not.
validate_decomposition <- function(x) {
  problem <- decomposition_problem(x)
  if (is.null(problem)) problem <- get(imf_layout(x)$problem, mode = "function")(x)
  validated(x, problem, describe_decomposition(x))
}

# x when `problem` is NULL, else the error "not a <what>: <problem>.".
validated <- function(x, problem, what) {
  if (!is.null(problem)) stop("not a ", what, ": ", problem, ".", call. = FALSE)
  x
}

describe_decomposition <- function(x) {
  switch(class(x)[1L], fif_joint = "joint decomposition",
         fif2d = "decomposition of an image", "decomposition")
}

# What the parts of any decomposition must agree on, or NULL.
decomposition_problem <- function(x) {
  axis <- imf_layout(x)$axis
  dims <- dim(x$imfs)
  if (length(dims) < axis) return("`imfs` must be an array with one slice per IMF")
  nimf <- imf_count(x)
  if (!identical(x$nimf, nimf)) return("`nimf` must be the number of IMFs")
  if (length(imf_labels(x)) != nimf) return("the IMFs must be named")
  if (any(lengths(unclass(x)[intersect(per_imf_elements, names(x))]) != nimf)) {
    return("`iterations` and `mask_length` need one value per IMF")
  }
  NULL
}

# What the parts of a signal's decomposition x must agree on, or NULL.
signal_layout_problem <- function(x) {
  if (length(dim(x$imfs)) != 2L || nrow(x$imfs) != length(x$residual)) {
    return("`imfs` must have one row per sample of the residual")
  }
  if (!identical(stats::tsp(x$imfs), stats::tsp(x$residual))) {
    return("`imfs` and `residual` must have the same time base")
  }
  NULL
}

# The "fif" object of signal x (a double vector or a ts, as checked by
# signal_samples()) from a native result `raw`: list(imfs = one column per
# IMF, residual, nimf, ...).  The IMFs are named and carry x's time base;
# raw's further elements (e.g. the iterations of each IMF) and further named
# arguments (e.g. the controls a decomposition was made with) are kept as
# elements of the object.
new_fif <- function(raw, x, ...) {
  imfs <- raw$imfs
  names <- imf_names(ncol(imfs))
  # The native result names its columns already; naming them again would
  # copy the matrix.
  if (!identical(dimnames(imfs), list(NULL, names))) dimnames(imfs) <- list(NULL, names)
  with_imf_count(new_decomposition(
    list(imfs = with_time_base(imfs, x), residual = with_time_base(raw$residual, x)),
    raw, list(...), "fif"))
}

# A decomposition of class `class` (and of the parent class of every
# decomposition) of the parts `parts` (imfs and residual), followed by
# `nimf` (set by with_imf_count()), the further elements of the native
# result `raw` and the elements of `extra`.
new_decomposition <- function(parts, raw, extra, class) {
  structure(c(parts, list(nimf = NA_integer_),
              raw[setdiff(names(raw), c("imfs", "residual", "nimf"))], extra),
            class = c(class, "fif_decomposition"))
}

# values (a vector, or a matrix of one column per series) as a ts on the
# time base of `like` when `like` is a ts, with the very tsp() of `like`
# (ts() would compute an end that may differ in its last bits); values
# unchanged otherwise.
# A zoo series (an xts among them) gives its index to a zoo of `values`.
with_time_base <- function(values, like) {
  if (length(dim(values)) > 2L) return(array_with_time_base(values, like))
  if (is_zoo(like)) return(zoo::zoo(values, zoo::index(like)))
  span <- stats::tsp(like)
  if (is.null(span)) return(values)
  values <- stats::ts(values, start = span[1L], end = span[2L],
                      frequency = span[3L], names = colnames(values))
  stats::tsp(values) <- span
  values
}

# An array of samples x ... with the tsp() of `like` when `like` has one
# (no series class holds more than two dimensions, so a zoo series' index
# stays with the parts that are series).
array_with_time_base <- function(values, like) {
  span <- stats::tsp(like)
  if (!is.null(span) && !is_zoo(like)) attr(values, "tsp") <- span
  values
}

without_time_base <- function(values) {
  attr(values, "tsp") <- NULL
  values
}

# The samples of a checked signal as the filtering takes them: a double
# vector or a ts; a zoo series gives its values (its index goes back onto
# the result).
filtered_samples <- function(x) if (is_zoo(x)) as.double(zoo::coredata(x)) else x

# Component k of a signal's decomposition as plain values, read alone
# rather than from a copy of every IMF: IMF k, or the residual after the
# last IMF.
component_values <- function(x, k) {
  if (k > imf_count(x)) as.vector(x$residual) else as.vector(x$imfs[, k, drop = TRUE])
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
