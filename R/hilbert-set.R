# hilbert() of a set of decompositions: one "fif_hilbert" per signal, read
# with the methods below.

#' Instantaneous frequencies of a set of decompositions
#'
#' `hilbert()` of a set of decompositions (see [fif_set]) reads the
#' instantaneous amplitude, phase and frequency of every IMF of every
#' signal, as [hilbert()] does for one decomposition, and returns them as a
#' list of class `"fif_hilbert_set"` named after the signals:
#' `h[["name"]]` is one signal's result, of class `"fif_hilbert"`.
#' `print()` gives one line per signal, `plot()` one signal's Hilbert
#' spectrum and `as.data.frame()` every value in long form.
#'
#' @param x A set of decompositions, or the result of `hilbert()` of one.
#' @param sampling_rate As for [hilbert()]: samples per unit of time, the
#'   same for every signal; by default each signal's own.
#' @param threads The most threads to use, as in [fif()].
#' @param signal The name or position of the signal to draw; by default the
#'   first, with a message saying so when the set holds more.
#' @param main The title; by default naming the signal.
#' @param n The most signals to list.
#' @param row.names,optional Ignored; for compatibility with
#'   [as.data.frame()].
#' @param ... For `plot()`, further arguments for [plot.fif_hilbert()];
#'   otherwise not used, and an argument given here is an error.
#' @return `hilbert()`: an object of class `"fif_hilbert_set"`.
#'   `as.data.frame()`: a data frame with the columns `signal` (a factor, in
#'   the order of the set) and those of
#'   [as.data.frame()][as.data.frame.fif_hilbert()] of one signal.
#'   `print()` and `plot()`: `x`, invisibly.
#' @seealso [hilbert()], [fif_set]
#' @examples
#' d <- fif(cbind(male = datasets::mdeaths, female = datasets::fdeaths))
#' h <- hilbert(d)
#' h
#' plot(h, signal = "female")
#' head(as.data.frame(h))
#' @name hilbert_set
NULL

#' @rdname hilbert_set
#' @export
hilbert.fif_set <- function(x, ..., sampling_rate = NULL, threads = NULL) {
  check_dots_empty(...)
  threads <- granted_threads(requested_threads(threads))
  members <- unclass(x)
  samples <- vapply(members, sample_count, 1)
  imfs <- vapply(members, imf_count, 1)
  check_memory(hilbert_need(samples, imfs), sum(samples * imfs), "hilbert()",
               fewer = "%d of each decomposition")
  new_member_set(lapply(unclass(x), hilbert, sampling_rate = sampling_rate,
                        threads = threads),
                 "fif_hilbert_set", "fif_hilbert")
}

#' @rdname hilbert_set
#' @export
print.fif_hilbert_set <- function(x, n = 20L, ...) {
  check_dots_empty(...)
  print_members(x, n, "Instantaneous frequency and amplitude of", function(shown) {
    units <- vapply(shown, frequency_unit_text, "")
    one_unit <- length(unique(units)) == 1L
    if (one_unit) cat("  frequencies in ", units[[1L]], "\n", sep = "")
    cells <- cbind(signal = names(shown), IMFs = vapply(shown, imf_count, 1L),
                   unit = if (!one_unit) units)
    # As many medians as the line has room for.
    room <- getOption("width") - sum(apply(nchar(rbind(colnames(cells), cells)), 2L, max) + 2L) -
      4L
    print_table(cbind(cells, "median frequency of each IMF" = vapply(shown, function(h) {
      fitted_list(format_significant(apply(h$frequency, 2L, stats::median), 3L), room)
    }, "")))
  })
  invisible(x)
}

#' @rdname hilbert_set
#' @export
plot.fif_hilbert_set <- function(x, signal = NULL, main = NULL, ...) {
  if (is.null(signal)) {
    if (length(x) > 1L) {
      message("Drawing the first of the ", set_contents(x),
              "; choose one with `signal`.")
    }
    signal <- 1L
  }
  position <- signal_position(x, signal)
  if (is.null(main)) main <- paste("Hilbert spectrum of", names(x)[position])
  graphics::plot(unclass(x)[[position]], main = main, ...)
  invisible(x)
}

#' @rdname hilbert_set
#' @export
as.data.frame.fif_hilbert_set <- function(x, row.names = NULL, optional = FALSE, ...) {
  check_dots_empty(..., ignored = "stringsAsFactors")
  parts <- lapply(unclass(x), as.data.frame)
  data.frame(signal = factor(rep(seq_along(x), vapply(parts, nrow, 1L)),
                             levels = seq_along(x),
                             labels = make.unique(names(x))),
             do.call(rbind, c(list(empty_hilbert_table()), parts)),
             row.names = NULL)
}

empty_hilbert_table <- function() {
  data.frame(component = factor(), time = numeric(0), amplitude = numeric(0),
             phase = numeric(0), frequency = numeric(0))
}

# The texts `items` joined by ", ", as many as fit in `room` characters,
# followed by ", ..." when some are left out.
fitted_list <- function(items, room) {
  joined <- paste(items, collapse = ", ")
  if (nchar(joined) <= room) return(joined)
  lengths <- cumsum(nchar(items) + 2L) + 3L
  paste(c(items[seq_len(max(1L, sum(lengths <= room)))], "..."), collapse = ", ")
}
