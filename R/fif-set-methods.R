# Methods of a set of decompositions: printed, summarised, drawn, as a long
# data frame.  Each decomposition is read through its own summary() and
# as.matrix() and the accessors of fif-object.R only.

# The periods of the (at most) k IMFs of d with the largest variance shares,
# strongest first; NA periods (IMFs that never change sign) are left out.
main_periods <- function(d, k = 3L) {
  imfs <- periodic_imfs(d)
  utils::head(imfs$period[order(imfs$variance, decreasing = TRUE)], k)
}

# The rows of summary(d)'s table of the IMFs of d that change sign (those
# with a period).
periodic_imfs <- function(d) {
  table <- summary(d)$components
  table[table$component != "residual" & !is.na(table$period), ]
}

#' Print a set of decompositions
#'
#' One line per signal: its name, its number of samples and of IMFs, and
#' the mean periods of its three strongest IMFs, the one with the largest
#' share of the variance first, in the signal's unit of time (samples for a
#' plain vector; see [summary.fif()] for how periods and shares are
#' measured).  Signals skipped because they could
#' not be decomposed are counted at the end.
#'
#' @param x A set of decompositions returned by [fif()] for a set of
#'   signals (see [fif_set]).
#' @param n The most signals to list.
#' @param ... Not used: an argument given here is an error.
#' @return `x`, invisibly.
#' @seealso [fif_set], [summary.fif_set()]
#' @examples
#' print(fif(cbind(a = sin(1:200 / 3), b = cos(1:200 / 9) + sin(1:200))))
#' @export
print.fif_set <- function(x, n = 20L, ...) {
  check_dots_empty(...)
  print_members(x, n, "Fast Iterative Filtering decompositions of", function(shown) {
    names <- format(c("signal", names(shown)))
    periods <- vapply(shown, function(d) {
      paste(format_significant(main_periods(d), 3L), collapse = ", ")
    }, "")
    samples <- vapply(shown, sample_count, 1L)
    imfs <- vapply(shown, imf_count, 1L)
    cat(sprintf("  %s %9s %5s  %s\n", names,
                c("samples", samples), c("IMFs", imfs),
                c("main periods", periods)), sep = "")
  })
  print_skipped(x, "signal")
  invisible(x)
}

# The line that counts and names the members (`member`s) a set skipped, if
# any.
print_skipped <- function(x, member) {
  skipped <- attr(x, "skipped")
  if (is.null(skipped)) return(invisible())
  cat(sprintf("  %d %s%s skipped: %s (see attr(x, \"skipped\"))\n",
              nrow(skipped), member, if (nrow(skipped) == 1L) "" else "s",
              paste(skipped$signal, collapse = ", ")))
}


#' Summarise a set of decompositions
#'
#' Measures every component of every signal as [summary.fif()] does for one
#' decomposition: its mean period (in the signal's unit of time, samples for
#' a plain vector), amplitude and share of the variance.  Printing the
#' summary shows two tables, signals by components: the periods, then the
#' shares.
#'
#' @param object A set of decompositions returned by [fif()] for a set of
#'   signals (see [fif_set]).
#' @param x A summary returned by `summary()`.
#' @param n The most signals to show.
#' @param ... Not used: an argument given here is an error.
#' @return An object of class `"summary.fif_set"`: a list with
#'   \describe{
#'     \item{signals}{a data frame with one row per signal: `signal`,
#'       `samples`, `imfs` (the number of IMFs);}
#'     \item{components}{a data frame with one row per component of each
#'       signal: `signal`, then the columns of [summary.fif()]'s: `component`
#'       (`IMF1` ... `residual`), `period` (`NA` for a component that never
#'       changes sign), `amplitude` and `variance` (its share in percent).}
#'   }
#' @seealso [fif_set], [print.fif_set()]
#' @examples
#' s <- summary(fif(cbind(a = sin(1:200 / 3), b = cos(1:200 / 9) + sin(1:200))))
#' s
#' s$components[s$components$variance > 10, ]
#' @export
summary.fif_set <- function(object, ...) {
  check_dots_empty(...)
  decompositions <- unclass(object)
  tables <- lapply(decompositions, function(d) summary(d)$components)
  signals <- data.frame(
    signal = names(object),
    samples = vapply(decompositions, sample_count, 1L),
    imfs = vapply(tables, nrow, 1L) - 1L,
    stringsAsFactors = FALSE, row.names = NULL)
  components <- do.call(rbind, c(list(empty_component_table()), tables))
  components <- cbind(signal = rep(names(object), vapply(tables, nrow, 1L)),
                      components, stringsAsFactors = FALSE)
  rownames(components) <- NULL
  structure(list(signals = signals, components = components),
            class = "summary.fif_set")
}

empty_component_table <- function() {
  data.frame(component = character(0), period = numeric(0),
             amplitude = numeric(0), variance = numeric(0),
             stringsAsFactors = FALSE)
}

#' @rdname summary.fif_set
#' @export
print.summary.fif_set <- function(x, n = 20L, ...) {
  check_dots_empty(...)
  signals <- x$signals
  cat(sprintf("Fast Iterative Filtering decompositions of %d signal%s",
              nrow(signals), if (nrow(signals) == 1L) "" else "s"))
  if (nrow(signals) > 0L) {
    cat(sprintf(": %s samples, %s IMFs", range_text(signals$samples),
                range_text(signals$imfs)))
  }
  cat("\n")
  shown <- utils::head(seq_len(nrow(signals)), n)
  components <- x$components
  components$row <- rep(seq_len(nrow(signals)), signals$imfs + 1L)
  components <- components[components$row %in% shown, ]
  names <- signals$signal[shown]
  nimf <- max(0L, signals$imfs[shown])
  headings <- c(period = "Mean period of each component:",
                variance = "Share of the variance of each component (%):")
  for (column in names(headings)) {
    cat("\n", headings[[column]], "\n", sep = "")
    print(signal_by_component(components,
                              format_significant(components[[column]], 3L),
                              names, nimf), quote = FALSE, right = TRUE)
  }
  if (nrow(signals) > length(shown)) {
    cat(sprintf("... and %d more signals: print(x, n = Inf) shows them all\n",
                nrow(signals) - length(shown)))
  }
  invisible(x)
}

range_text <- function(v) {
  if (min(v) == max(v)) format(min(v)) else
    paste(format(min(v)), "to", format(max(v)))
}

# The texts of the rows of `components` as a matrix with one row per signal
# shown (components$row counts them) and one column per component, IMF1 ...
# IMF<nimf>, residual; blank where a signal has fewer IMFs.
signal_by_component <- function(components, text, signal_names, nimf) {
  columns <- c(imf_names(nimf), "residual")
  table <- matrix("", length(signal_names), length(columns),
                  dimnames = list(signal_names, columns))
  table[cbind(components$row, match(components$component, columns))] <- text
  table
}

#' Plot a set of decompositions
#'
#' Without `signal`, a map of the whole set: one row per signal (the first
#' at the top) and one point per IMF at its mean period, on a logarithmic
#' axis, with an area that grows with the IMF's share of the signal's
#' variance (the key on the right gives the sizes of 1%, 10% and 50%).  The
#' periods are in the signals' unit of time when they share one, else (time
#' series of different frequencies, or time series and plain vectors) all
#' in samples; the axis says which.  Bands that run through many signals line up as
#' columns of points; a channel that differs stands out.  With `signal`,
#' that signal's decomposition drawn by [plot.fif()].
#'
#' @param x A set of decompositions returned by [fif()] for a set of
#'   signals (see [fif_set]).
#' @param signal `NULL` for the map of the set, or the name or position of
#'   one signal.
#' @param main The title; by default a description of the map, or the
#'   signal's name.
#' @param col The colour of the points, or of the curves of one signal.
#' @param ... Further arguments for [plot.fif()] when one signal is drawn,
#'   or graphical parameters for [graphics::plot()] when the map is.
#' @return `x`, invisibly.
#' @seealso [fif_set], [plot.fif()]
#' @examples
#' d <- fif(cbind(a = sin(1:300 / 3), b = cos(1:300 / 9) + sin(1:300),
#'                c = sin(1:300 / 20) + sin(1:300 / 3)))
#' plot(d)
#' plot(d, signal = "b")
#' @export
plot.fif_set <- function(x, signal = NULL, main = NULL, col = "black", ...) {
  if (!is.null(signal)) {
    position <- signal_position(x, signal)
    graphics::plot(x[[position]], main = if (is.null(main))
                   names(x)[position] else main, col = col, ...)
    return(invisible(x))
  }
  check_dots_graphical(...)
  plot_period_map(x, main = if (is.null(main)) "Periods of the IMFs" else main,
                  col = col, ...)
  invisible(x)
}

# The position of the one signal of set x named or numbered by `signal`,
# or an error that lists what there is, naming the argument and what the
# set holds as `argument` and `members` say.
signal_position <- function(x, signal, argument = "signal", members = "signals") {
  position <- if (is.character(signal) && length(signal) == 1L) {
    match(signal, names(x))
  } else if (is_single_number(signal) && signal >= 1 && signal <= length(x)) {
    as.integer(signal)
  } else {
    NA_integer_
  }
  check_argument(!is.na(position), argument,
                 paste("the name or position of one of the", set_contents(x, members)))
  position
}

plot_period_map <- function(x, main, col, ...) {
  map <- period_map(x)
  rows <- as.integer(map$signal)
  periods <- map$period
  shares <- map$variance
  axis <- period_axis(x)
  label_cex <- if (length(x) > 20L) 0.7 else 1
  labelled <- unique(round(seq(1, length(x), length.out = min(length(x), 40L))))
  old <- graphics::par(mar = c(4.5, 1, 3, 7.5), las = 1)
  on.exit(graphics::par(old))
  # The left margin is as wide as the longest name shown, in lines.
  graphics::par(mar = c(4.5, 1.8 + max(graphics::strwidth(
    names(x)[labelled], units = "inches", cex = label_cex)) /
      graphics::par("csi"), 3, 7.5))
  graphics::plot(if (length(periods)) periods else 1, if (length(rows)) rows else 1,
                 type = "n", log = "x", ylim = c(length(x) + 0.5, 0.5),
                 yaxt = "n", xlab = axis$label, ylab = "",
                 main = main, ...)
  graphics::axis(2L, at = labelled, labels = names(x)[labelled],
                 cex.axis = label_cex)
  graphics::abline(h = seq_along(x), col = "grey90")
  graphics::points(periods, rows, cex = share_cex(shares), col = col)
  legend_shares <- c(1, 10, 50)
  graphics::legend(10^graphics::par("usr")[2L], graphics::par("usr")[4L], xpd = TRUE,
                   legend = paste0(legend_shares, "%"), pch = 1, col = col,
                   pt.cex = share_cex(legend_shares), bty = "n",
                   title = "variance", y.intersp = 1.4)
}

# The points of the map of set x: one row per IMF that changes sign, with
# its signal (a factor in the order of the set), its mean period on the
# map's axis (see period_axis()) and its share of the signal's variance.
period_map <- function(x) {
  tables <- lapply(unclass(x), periodic_imfs)
  counts <- vapply(tables, nrow, 1L)
  data.frame(
    signal = factor(rep(seq_along(x), counts), levels = seq_along(x),
                    labels = make.unique(names(x))),
    period = unlist(lapply(tables, `[[`, "period"), use.names = FALSE) *
      rep(period_axis(x)$scale, counts),
    variance = unlist(lapply(tables, `[[`, "variance"), use.names = FALSE))
}

# The size of a point for an IMF with `share` percent of its signal's
# variance: its area grows with the share.
share_cex <- function(share) 0.4 + 3 * sqrt(share / 100)

# The axis of periods of a set's map: the label and, per signal, the factor
# that puts its periods on the axis.  Signals in the same unit of time keep
# it; signals in different units (years and samples, say) are all drawn in
# samples.
period_axis <- function(x) {
  units <- vapply(unclass(x), samples_per_unit, 1)
  timed <- vapply(unclass(x), function(d) stats::is.ts(time_base(d)), TRUE)
  if (length(x) == 0L || (!any(timed))) {
    return(list(label = "mean period (samples)", scale = rep(1, length(x))))
  }
  if (all(timed) && all(units == units[1L])) {
    return(list(label = sprintf("mean period (units of time, %s samples each)",
                                format(units[1L])),
                scale = rep(1, length(x))))
  }
  list(label = "mean period (samples; the signals differ in their units of time)",
       scale = units)
}

#' A set of decompositions in long form
#'
#' Every value of every component of every signal, one per row: the
#' form that grouped summaries and plotting packages take.
#'
#' @param x A set of decompositions returned by [fif()] for a set of
#'   signals (see [fif_set]).
#' @param row.names,optional Ignored; for compatibility with
#'   [as.data.frame()].
#' @param ... Not used: an argument given here is an error.
#' @param long `TRUE`, the one form of a set: its signals have IMFs of
#'   their own (see [as.data.frame.fif_decomposition()] for one signal's
#'   columns).
#' @return A data frame with the columns `signal` (a factor, in the order of
#'   the set), `component` (a factor: `IMF1`, `IMF2`, ..., `residual`),
#'   `time` (the time of the sample for a time series, else the sample
#'   number) and `value`.  Its rows run through the samples of each
#'   component, the components of each signal, then the signals.
#' @seealso [fif_set], [as.data.frame.fif_decomposition()] for one decomposition as
#'   columns
#' @examples
#' d <- fif(cbind(a = sin(1:100 / 3), b = cos(1:100 / 9) + sin(1:100)))
#' long <- as.data.frame(d)
#' head(long)
#' # The components add up to each signal at every time.
#' head(aggregate(value ~ signal + time, data = long, FUN = sum))
#' @export
as.data.frame.fif_set <- function(x, row.names = NULL, optional = FALSE, ..., long = TRUE) {
  check_dots_empty(..., ignored = "stringsAsFactors")
  refuse_wide_set(long, "a set of decompositions", "signal")
  nimf <- max(0L, vapply(unclass(x), imf_count, 1L))
  parts <- lapply(unclass(x), long_components, levels = c(imf_names(nimf), "residual"))
  sizes <- vapply(parts, function(p) length(p$value), 1L)
  data.frame(
    signal = factor(rep(seq_along(x), sizes), levels = seq_along(x),
                    labels = make.unique(names(x))),
    component = unlist(lapply(parts, `[[`, "component"), use.names = FALSE),
    time = unlist(lapply(parts, `[[`, "time"), use.names = FALSE),
    value = unlist(lapply(parts, `[[`, "value"), use.names = FALSE))
}

# Stops unless `long` is TRUE: a set (`shape`) has no wide form, as each
# of its members (`member`) has IMFs of its own.
refuse_wide_set <- function(long, shape, member) {
  if (checked_flag(long, "long")) return(invisible())
  stop("`long = FALSE` has no meaning for ", shape, ", whose members have IMFs of ",
       "their own; as.data.frame(x[[\"", member, "\"]], long = FALSE) gives one ",
       member, "'s columns.", call. = FALSE)
}

# The components of decomposition d as three parallel vectors: the
# component (a factor of `levels`, which name d's IMFs and "residual"), the
# time and the value of each sample, one component after another, filled in
# one component at a time.
long_components <- function(d, levels) {
  n <- sample_count(d)
  names <- c(imf_labels(d), "residual")
  value <- numeric(n * length(names))
  for (k in seq_along(names)) value[(k - 1) * n + seq_len(n)] <- component_values(d, k)
  list(component = structure(rep(match(names, levels), each = n), levels = levels,
                             class = "factor"),
       time = rep(sample_times(d), length(names)),
       value = value)
}

#' @rdname fif_set
#' @param x A set of decompositions.
#' @param i The signals to keep: positions, names or a logical vector, as
#'   for a list.
#' @export
`[.fif_set` <- function(x, i) {
  kept <- unclass(x)[i]
  if (anyNA(names(kept))) {
    stop("no such signal among the ", set_contents(x), ".", call. = FALSE)
  }
  new_member_set(kept, class(x)[1L], set_members[[class(x)[1L]]])
}

#' @rdname fif_joint
#' @param i The records to keep: positions, names or a logical vector.
#' @method [ fif_joint_set
#' @export
`[.fif_joint_set` <- `[.fif_set`

# The class of the members of each class of set.
set_members <- c(fif_set = "fif", fif_joint_set = "fif_joint")

#' @rdname fif_set
#' @param name The name or position of one signal.
#' @export
`[[.fif_set` <- function(x, name) {
  if (is.character(name) && length(name) == 1L && !name %in% names(x)) {
    stop("no signal \"", name, "\" among the ", set_contents(x), ".", call. = FALSE)
  }
  NextMethod()
}

#' @rdname fif_joint
#' @param name The name or position of one record; a name that is none of
#'   them is an error.
#' @method [[ fif_joint_set
#' @export
`[[.fif_joint_set` <- `[[.fif_set`

# Prints a set's heading ("<what> 3 signals"), the lines that show(members)
# prints for its first n members (a named list) and how many more there are.
print_members <- function(x, n, what, show) {
  cat(sprintf("%s %d signal%s\n", what, length(x), if (length(x) == 1L) "" else "s"))
  shown <- utils::head(seq_along(x), n)
  if (length(shown) > 0L) show(unclass(x)[shown])
  if (length(x) > length(shown)) {
    cat(sprintf("  ... and %d more: print(x, n = Inf) lists them all\n",
                length(x) - length(shown)))
  }
}

# "3 signals (a, b, c)", naming the first five.
set_contents <- function(x, members = "signals") {
  paste0(length(x), " ", members, " (", paste(utils::head(names(x), 5L),
                                        collapse = ", "),
         if (length(x) > 5L) ", ..." else "", ")")
}

#' @rdname combine
#' @export
combine.fif_set <- function(x, ..., tolerance = 0.1) {
  check_dots_empty(...)
  map_members(x, combine, tolerance = tolerance)
}

#' @rdname combine
#' @method combine fif_joint_set
#' @export
combine.fif_joint_set <- combine.fif_set

# The set x with each member m replaced by f(m, ...), keeping its names,
# class and attributes.
map_members <- function(x, f, ...) {
  members <- lapply(unclass(x), f, ...)
  attributes(members) <- attributes(x)
  members
}
