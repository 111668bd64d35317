# Methods of a decomposition: as columns, summarised, printed, drawn.

#' The components of a signal's decomposition as columns
#'
#' One column per component, in the order of the decomposition: `IMF1`
#' (the fastest) to `IMFk`, then `residual`; one row per sample.  Each row
#' adds up to the signal's sample.  [as.data.frame()][as.data.frame.fif_decomposition()]
#' puts the time of each sample first, or with `long = TRUE` gives one row
#' per component and sample.
#'
#' @param x A decomposition returned by [fif()].
#' @param ... Not used: an argument given here is an error.
#' @return A numeric matrix of `length(x$residual)` rows and `x$nimf + 1`
#'   columns.
#' @seealso [fif()], [as.data.frame.fif_decomposition()]
#' @examples
#' d <- fif(datasets::sunspot.year)
#' m <- as.matrix(d)
#' head(m[, c("IMF1", "IMF2", "residual")])
#' # Rows add up to the signal.
#' all.equal(rowSums(m), as.vector(datasets::sunspot.year))
#' # With the year of each sample.
#' head(as.data.frame(d))
#' # One row per component and year, e.g. for ggplot2's facets.
#' long <- as.data.frame(d, long = TRUE)
#' head(long)
#' @export
as.matrix.fif <- function(x, ...) {
  check_dots_empty(...)
  component_columns(x)
}

#' @export
part_coordinates.fif <- function(x) data.frame(time = sample_times(x))

#' Summarise a decomposition
#'
#' `summary()` describes each component of a decomposition (the IMFs from
#' the fastest to the slowest, then the residual) by its mean period, its
#' amplitude and its share of the variance, and the decomposition as a
#' whole by its orthogonality index.  `print()` of a decomposition shows the
#' periods and shares only.
#'
#' \describe{
#'   \item{period}{the component's mean period, from its zero crossings (a
#'     crossing every half period): an IMF that crosses zero 2k times over
#'     n samples has a period of n/k samples.  For a time series it is in
#'     units of time, i.e. divided by the frequency: 1 for the annual cycle
#'     of a monthly series of frequency 12.  `NA` (printed `-`) when the
#'     component never changes sign, as a residual that carries the
#'     signal's level usually does.}
#'   \item{amplitude}{the amplitude of a sine wave of the same variance,
#'     \eqn{\sqrt{2}}{sqrt(2)} times the component's standard deviation:
#'     for an IMF, the typical height of its swings about zero.}
#'   \item{variance}{the component's share, in percent, of the sum of the
#'     variances of all components.  Each component is centred first, so the
#'     level of the signal (which goes into the residual) does not swamp the
#'     oscillations.  Shares below 0.001% are printed as `<0.001%`.}
#' }
#' The orthogonality index is the part of the signal's variance that comes
#' from products of different components,
#' \deqn{IO = \sum_t \sum_{j \ne k} c_j(t) c_k(t) / \sum_t x(t)^2,}{IO = sum over t and j != k of c_j(t) c_k(t) / sum over t of x(t)^2,}
#' over the centred components \eqn{c_j}{c_j} (the IMFs and the residual)
#' and the centred signal \eqn{x}{x}: 0 when the components are orthogonal,
#' so that the shares split the signal's variance exactly; a few percent is
#' usual.  It is positive when components share oscillations (one cycle
#' split over two IMFs) and negative when they cancel each other.  `NA`
#' for a constant signal.
#'
#' @param object,x A decomposition returned by [fif()], or for
#'   `print.summary.fif()` its summary.
#' @param digits Significant digits of the periods, amplitudes, shares and
#'   the orthogonality index.
#' @param ... Not used: an argument given here is an error.
#' @return `summary()`: an object of class `"summary.fif"`, a list with
#'   `samples` (the signal's length), `time_base` (the `tsp()` of a time
#'   series, else `NULL`), `nimf`, `components` (a data frame with the
#'   columns `component`, `period`, `amplitude` and `variance`, one row per
#'   component) and `orthogonality`.  `print()`: its argument, invisibly.
#' @seealso [fif()], [plot.fif()]
#' @examples
#' # Monthly CO2 concentrations: the IMF with a period of about 1 (year) is
#' # the annual cycle, the residual is the rising trend.
#' d <- fif(datasets::co2)
#' d
#' s <- summary(d)
#' s
#' s$components
#' @export
summary.fif <- function(object, ...) {
  check_dots_empty(...)
  n <- sample_count(object)
  measures <- component_measures(object)
  squares <- measures$squares
  signal_squares <- measures$signal_squares
  table <- data.frame(
    component = c(imf_labels(object), "residual"),
    period = ifelse(measures$crossings > 0, 2 * n / measures$crossings, NA_real_) /
      samples_per_unit(object),
    amplitude = times_power_of_two(sqrt(2 * squares / n), measures$exponent),
    variance = if (sum(squares) > 0) 100 * squares / sum(squares) else squares,
    row.names = NULL, stringsAsFactors = FALSE)
  structure(list(samples = n,
                 time_base = stats::tsp(time_base(object)),
                 nimf = imf_count(object), components = table,
                 orthogonality = if (signal_squares > 0)
                   (signal_squares - sum(squares)) / signal_squares else NA_real_),
            class = "summary.fif")
}

#' @rdname summary.fif
#' @export
print.summary.fif <- function(x, digits = 3L, ...) {
  check_dots_empty(...)
  print_overview(x, c("period", "amplitude", "variance"), digits)
  cat(sprintf("  orthogonality index: %s\n",
              format_significant(x$orthogonality, digits)))
  invisible(x)
}

#' @rdname summary.fif
#' @export
print.fif <- function(x, digits = 3L, ...) {
  check_dots_empty(...)
  print_overview(summary(x), c("period", "variance"), digits)
  invisible(x)
}

# The heading and the table of components shared by print() and summary().
print_overview <- function(s, columns, digits) {
  cat("Fast Iterative Filtering decomposition\n")
  span <- s$time_base
  cat(sprintf("  signal: %d samples%s\n", s$samples, time_span_text(span)))
  cat(sprintf("  IMFs:   %d\n", s$nimf))
  table <- s$components
  cells <- cbind(
    component = table$component,
    period = format_significant(table$period, digits),
    amplitude = format_significant(table$amplitude, digits),
    variance = format_share(table$variance, digits))
  print_table(cells[, c("component", columns), drop = FALSE])
  if (!is.null(span) && span[3L] != 1) {
    cat(sprintf("  periods in units of time (%s samples per unit)\n",
                format(span[3L])))
  }
}

# ", time series from <start> to <end>, frequency <f>" for the tsp() `span`
# of a time series; "" for NULL.
time_span_text <- function(span) {
  if (is.null(span)) return("")
  sprintf(", time series from %s to %s, frequency %s", format(span[1L]),
          format(span[2L]), format(span[3L]))
}

# A character matrix as a table under its column names, indented, the first
# column aligned left and the others right.
print_table <- function(cells) {
  widths <- pmax(nchar(colnames(cells)), apply(nchar(cells), 2L, max))
  line <- function(fields) {
    paste0("  ", sprintf("%-*s", widths[1L], fields[1L]), "  ",
           paste(sprintf("%*s", widths[-1L], fields[-1L]), collapse = "  "))
  }
  cat(line(colnames(cells)), apply(cells, 1L, line), sep = "\n")
}

# Mean period in samples, from the zero crossings: a crossing every half
# period.  NA when the component never changes sign.
mean_period <- function(v) {
  signs <- sign(v)
  signs <- signs[signs != 0]
  crossings <- sum(signs[-1L] != signs[-length(signs)])
  if (crossings == 0L) NA_real_ else 2 * length(v) / crossings
}

# Numbers with `digits` significant digits, but never rounded to fewer than
# their whole digits, without exponents: 0.0499, 1.00, 117, 1235; "-" for NA.
# Only numbers below 0.001 (other than 0) get an exponent: 6.65e-09.
format_significant <- function(v, digits) {
  vapply(v, function(a) {
    if (is.na(a)) return("-")
    a <- if (abs(a) >= 10^(digits - 1)) round(a) else signif(a, digits)
    if (a != 0 && abs(a) < 0.001) return(formatC(a, format = "e", digits = digits - 1L))
    decimals <- if (a != 0) max(0, digits - 1 - floor(log10(abs(a)))) else 0
    formatC(a, format = "f", digits = decimals)
  }, "")
}

# Percentages as format_significant() writes them, followed by "%"; those
# too small to matter as "<0.001%".
format_share <- function(share, digits) {
  ifelse(share > 0 & share < 0.001, "<0.001%",
         paste0(format_significant(share, digits), "%"))
}

#' Plot a decomposition
#'
#' Draws one panel per component, stacked on a shared time axis: the signal
#' on top (the sum of all components), then the IMFs from the fastest to the
#' slowest, then the residual at the bottom.  Each panel has its own vertical
#' scale, so compare amplitudes by the axis labels, not by the heights of
#' the curves.  A time series is drawn against its time, a plain vector
#' against the sample number.
#'
#' Panels are kept readable: on a screen, or on a device that keeps every
#' page (`pdf()`, `postscript()`, `cairo_pdf()`), when there are more than
#' fit the device (`per_page`) they are spread evenly over several pages,
#' the signal on the first and the residual on the last; on screen each new
#' page waits for a click or Enter, as [plot.lm()][stats::plot.lm()] does.
#' An image file (`png()`, `jpeg()`, `svg()`, ...) keeps only the last page
#' drawn unless its name numbers the pages (`png("d%d.png")`), so there all
#' panels go on one page by default: make the image taller to give each
#' room, or give `per_page` with a numbered file name for several pages.
#' The graphical parameters are restored afterwards.
#'
#' A long record is drawn as a page can show it: each curve is reduced to
#' a few thousand columns (at least the device's pixels across), and where
#' a column holds more than four samples the band between their lowest and
#' highest value is drawn, filled, where every sample would draw the same
#' solid stroke; where it holds fewer, the line itself.  A decomposition of
#' ten million samples draws about as fast as one of ten thousand, and
#' looks the same at any length.
#'
#' @param x A decomposition returned by [fif()].
#' @param which The IMFs to draw, selected as for \code{\link[=[.fif]{d[i]}}: positions,
#'   names or a logical vector.  All of them by default.
#' @param input,residual Whether to draw the signal decomposed and the
#'   residual.  (`signal` names one signal of a set, in [plot.fif_set()].)
#' @param per_page The largest number of panels on one page.  By default as
#'   many as fit the device's height at about 0.7 inch each (8 on a 7-inch
#'   device), at least 3; on an image file, all of them.
#' @param ask Whether to wait before each new page; by default on an
#'   interactive device.
#' @param main The title above the panels.
#' @param col The colour of the curves.
#' @param ... Further graphical parameters for [graphics::plot()], e.g.
#'   `lwd`.
#' @return `x`, invisibly.
#' @seealso [fif()], [summary.fif()]
#' @examples
#' d <- fif(datasets::co2)
#' plot(d, main = "Mauna Loa CO2")
#' # The first two IMFs only, without the signal.
#' plot(d, which = 1:2, input = FALSE, residual = FALSE)
#' plot(fif(datasets::sunspot.year), col = "darkblue", ask = FALSE)
#' @export
plot.fif <- function(x, which = seq_len(x$nimf), input = TRUE, residual = TRUE,
                     per_page = NULL, ask = NULL, main = "FIF decomposition",
                     col = "black", ...) {
  check_dots_graphical(...)
  panels <- chosen_panels(x, which, input, residual)
  if (is.null(per_page)) {
    per_page <- if (device_keeps_pages()) panels_that_fit() else length(panels)
  }
  pages <- ceiling(length(panels) / per_page)
  if (is.null(ask)) ask <- pages > 1L && grDevices::dev.interactive()
  old <- graphics::par(mfrow = c(1L, 1L), mar = c(0.3, 4.5, 0.3, 1), oma = c(3.5, 0, 2.5, 0),
                       mgp = c(3, 0.6, 0), las = 1)
  on.exit(graphics::par(old))
  if (ask) {
    old_ask <- grDevices::devAskNewPage(TRUE)
    on.exit(grDevices::devAskNewPage(old_ask), add = TRUE)
  }
  at <- sample_times(x)
  # Pages as even as can be: their panel counts differ by one at most.
  page_of <- ceiling(seq_along(panels) * pages / length(panels))
  for (page in seq_len(pages)) {
    title <- if (pages > 1L) sprintf("%s (page %d of %d)", main, page, pages) else main
    curves <- lapply(panels[page_of == page], component_envelope, x = x, at = at)
    draw_panels(curves, time_label = if (has_times(x)) "time" else "sample",
                main = title, col = col, ...)
  }
  invisible(x)
}

# The panels of plot.fif(), named: 0 for the signal (when `input`), then
# the positions of the IMFs chosen by `which` and of the residual (after the
# last IMF), as asked; an error when none is.
chosen_panels <- function(x, which, input, residual) {
  panels <- c(imf_positions(imf_labels(x), which), if (residual) imf_count(x) + 1L)
  names(panels) <- c(imf_labels(x), "residual")[panels]
  if (input) panels <- c(signal = 0L, panels)
  if (length(panels) == 0L) stop("nothing to draw: no IMF, signal or residual chosen.",
                                 call. = FALSE)
  panels
}

# Whether the current device shows or keeps every page drawn: a screen, a
# document of pages, or none yet (R opens a screen, or Rplots.pdf).  An
# image file keeps only the last page unless its name numbers them.
device_keeps_pages <- function() {
  grDevices::dev.interactive() ||
    names(grDevices::dev.cur()) %in% c("null device", "pdf", "postscript",
                                       "cairo_pdf", "cairo_ps")
}

# The width, in lines of text, of the widest label that axis() would put
# on a vertical axis through the values v.
tick_label_lines <- function(v) {
  ticks <- pretty(range(v, finite = TRUE))
  max(graphics::strwidth(format(ticks), units = "inches",
                         cex = graphics::par("cex.axis"))) / graphics::par("csi")
}

# How many panels of plot.fif() fit the current device's height: about 0.7
# inch each below the outer margins, at least 3.
panels_that_fit <- function() {
  max(3L, floor((graphics::par("din")[2L] - 1.2) / 0.7))
}

# One page of panels, one per curve (list(at, value), named), on a shared
# time axis labelled under the last one.
draw_panels <- function(curves, time_label, main, col, ...) {
  graphics::par(mfrow = c(length(curves), 1L))
  # Each panel's name stands clear of the widest tick label of any panel.
  label_line <- 0.9 + max(vapply(curves, function(curve)
    tick_label_lines(c(curve$lower, curve$upper)), 0))
  graphics::par(mar = c(0.3, label_line + 1.4, 0.3, 1))
  for (j in seq_along(curves)) {
    curve <- curves[[j]]
    at <- curve$at
    # A resolved curve is drawn as plot() draws a line; a band into the
    # frame of its range.
    graphics::plot(at, if (curve$resolved) curve$lower else
                     rep_len(range(curve$lower, curve$upper), length(at)),
                   type = if (curve$resolved) "l" else "n", col = col, xaxt = "n",
                   xlab = "", ylab = "", ...)
    if (!curve$resolved) draw_envelope(curve, col, ...)
    graphics::mtext(names(curves)[j], side = 2L, line = label_line,
                    las = 0, cex = graphics::par("cex") * graphics::par("cex.lab"))
    draw_time_axis(at, labels = j == length(curves))
  }
  graphics::mtext(time_label, side = 1L, line = 2.2, outer = TRUE, cex = 0.8)
  graphics::mtext(main, side = 3L, line = 0.8, outer = TRUE, font = 2L)
}

#' Merge adjacent IMFs of the same mean period
#'
#' A decomposition can split one oscillation over neighbouring IMFs of the
#' same period: each IMF takes most of what is left at its scale, and the
#' next, with a slightly longer mask, takes most of the rest.  `combine()`
#' adds up every run of adjacent IMFs whose mean periods (see
#' [print.fif()]) differ by at most `tolerance`, relative to the shorter
#' period, so that each oscillation is one IMF.  An IMF that never changes
#' sign has no period and is not merged.  The residual is left as it is, so
#' the parts still add up to the signal.  A merged IMF keeps the mask length
#' and the number of filter iterations of its fastest part.
#'
#' A joint decomposition compares the median over its channels of each
#' IMF's mean period (as [print.fif_joint()] shows it), an image's
#' decomposition each IMF's mean wavelength (see [summary.fif2d()]).  For
#' a set of decompositions (see [fif_set]) each is combined on its own.
#'
#' @param x A decomposition returned by [fif()] or [fif2d()], or a set of
#'   them.
#' @param tolerance The largest relative difference of the mean periods of
#'   two adjacent IMFs that are merged: 0.1 merges periods of 10 and 11
#'   samples, not 10 and 12.
#' @param ... Not used: an argument given here is an error.
#' @return A decomposition like `x` with the merged IMFs, or a set of them.
#' @seealso [fif()], [print.fif()]
#' @examples
#' s <- fif(datasets::sunspot.year)
#' s
#' combine(s)
#' combine(fif(cbind(deaths = datasets::ldeaths, co2 = datasets::co2[1:72])))
#' combine(fif2d(datasets::volcano))
#' @export
combine <- function(x, ...) {
  if (!inherits(x, c("fif_decomposition", "fif_set", "fif_joint_set"))) {
    stop("`x` must be a decomposition returned by fif() or fif2d(), or a set of ",
         "them, not ", describe_class(x), ".", call. = FALSE)
  }
  UseMethod("combine")
}

# The mean period of each IMF of a signal's decomposition, in samples.
#' @export
imf_periods.fif <- function(x) apply(plain_imfs(x), 2L, mean_period)

# Numbers the runs of adjacent periods that differ by at most `tolerance`
# relative to the shorter: one number per period, the same within a run.
# A missing period is a run of its own.
same_period_runs <- function(periods, tolerance) {
  shorter <- pmin(periods[-1L], periods[-length(periods)])
  same <- abs(diff(periods)) <= tolerance * shorter
  cumsum(c(TRUE, is.na(same) | !same))
}
