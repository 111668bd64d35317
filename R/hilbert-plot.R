# The Hilbert spectrum: amplitude over time and frequency, binned and drawn.

#' Plot the Hilbert spectrum
#'
#' Draws where in time and frequency the signal's amplitude lies: every
#' sample of every IMF puts its instantaneous amplitude (or energy, the
#' amplitude squared) at its time and instantaneous frequency, on a grid of
#' `time_bins` by `frequency_bins` cells whose colour is the amplitude (the
#' mean over the samples of the cell's time bin; the IMFs that meet in a
#' cell add up; each reading is shared by the two frequency bins nearest to
#' it, in proportion, so that a steady tone between two bins is an even
#' line).  A tone is a horizontal line at its frequency, a chirp a
#' rising or falling line, a modulated tone a wavy one, a burst a short
#' stroke: how the oscillations change in time, which the IMFs' curves
#' show only indirectly.
#'
#' On the right, the marginal spectrum: the time average of the Hilbert
#' spectrum in each frequency bin.  A tone of amplitude A that lasts the
#' whole record adds up to A over the bins its frequency visits (A squared
#' with `energy = TRUE`), one that lasts half of it to A/2.  Under the
#' image, the colour key.  Cells without amplitude are left blank.
#' Instantaneous frequencies outside the frequency range (negative ones
#' among them) are left out of both.
#'
#' The colours follow the logarithm of the amplitude by default, so that an
#' IMF a hundred times weaker than the strongest still shows, a shade
#' lighter, rather than fading into the white of the page; the key is
#' labelled in amplitudes.  The frequencies of a monthly or quarterly time
#' series (frequency 12 or 4) are in cycles per year, and the axis says so.
#'
#' @param x The result of [hilbert()].
#' @param which The IMFs to draw, selected as for \code{\link[=[.fif]{d[i]}}:
#'   positions, names or a logical vector.  All of them by default.
#' @param energy Whether to draw the energy (amplitude squared) instead of
#'   the amplitude, which makes the strong oscillations stand out.
#' @param log_frequency Whether to draw the frequency on a logarithmic axis,
#'   which gives each octave the same height: for IMFs spread over many
#'   scales.  By default, chosen from where the amplitude lies: a log axis
#'   when the frequencies that carry 99% of it span more than a decade, so
#'   that slow IMFs are not squashed at the bottom of the image.
#' @param frequency_range The lowest and highest frequency drawn, in the
#'   unit of `x$frequency`.  By default from 0 (or, on a log axis, about the
#'   lowest frequency that carries amplitude, at least one cycle per record)
#'   to a little above the highest frequency that carries amplitude, at
#'   most half the sampling rate.
#' @param time_bins,frequency_bins The resolution: the number of cells
#'   along time (at most one per sample) and along frequency.
#' @param marginal Whether to draw the marginal spectrum.
#' @param log_amplitude Whether the colours follow the logarithm of the
#'   amplitude (or energy) rather than the amplitude itself.
#' @param zlim The amplitudes (or energies) at the two ends of the colour
#'   scale; cells above the top are drawn in its colour, cells below the
#'   bottom in the lowest.  By default the top is the 99th percentile of
#'   the cells that hold any, so that a few extreme cells (at the ends of
#'   the record, say) do not wash out the rest; the bottom is 0, or on a
#'   log scale a thousandth of the top (at least the weakest cell).
#' @param col The colours of the scale, from the lowest amplitude to the
#'   highest.
#' @param main,xlab,ylab The title and the axis labels; by default the
#'   axes are labelled with the time (or sample) and the frequency in its
#'   unit.
#' @param ... Further graphical parameters for [graphics::image()].
#' @return The binned spectrum, invisibly: a list with `time` and
#'   `frequency` (the centres of the bins), `spectrum` (a matrix of one row
#'   per time bin and one column per frequency bin, 0 where nothing fell)
#'   and `marginal` (one value per frequency bin).
#' @seealso [hilbert()], [plot.fif()] for the IMFs themselves.
#' @examples
#' # Two tones, of 0.05 and 0.12 cycles per sample: two lines.
#' i <- 0:599
#' h <- hilbert(fif(sin(2 * pi * 0.05 * i) + 0.5 * sin(2 * pi * 0.12 * i)))
#' plot(h)
#'
#' # CO2 without its straight-line trend, on a log axis in cycles per year:
#' # the annual cycle is the line at 1, the slow changes of the growth rate
#' # wander below 0.5.
#' t <- as.vector(time(datasets::co2))
#' detrended <- datasets::co2 - fitted(lm(datasets::co2 ~ t))
#' plot(hilbert(fif(detrended)), log_frequency = TRUE, time_bins = 120)
#' @export
plot.fif_hilbert <- function(x, which = NULL, energy = FALSE,
                             log_frequency = NULL, frequency_range = NULL,
                             time_bins = 400L, frequency_bins = 200L,
                             marginal = TRUE, log_amplitude = TRUE, zlim = NULL,
                             col = spectrum_colours(),
                             main = "Hilbert spectrum", xlab = NULL, ylab = NULL,
                             ...) {
  check_dots_graphical(...)
  binned <- binned_hilbert(x, which, energy, log_frequency, frequency_range,
                           time_bins, frequency_bins)
  spectrum <- binned$spectrum
  log_amplitude <- checked_flag(log_amplitude, "log_amplitude")
  if (is.null(zlim)) zlim <- colour_scale_limits(spectrum$spectrum, log_amplitude)
  check_argument(is_increasing_pair(zlim) && (!log_amplitude || zlim[1L] > 0), "zlim",
                 "two increasing numbers (above 0 on a log amplitude scale)")
  draw_hilbert_spectrum(spectrum, binned$log_frequency, log_amplitude, marginal, zlim,
                        col, main,
                        time_label = if (!is.null(xlab)) xlab else binned$time_label,
                        frequency_label = if (!is.null(ylab)) ylab else
                          binned$frequency_label,
                        value_label = binned$value_label, ...)
  invisible(spectrum)
}

# The Hilbert spectrum of the IMFs of x chosen by `which`, binned as
# plot.fif_hilbert() says (its arguments, checked, with their defaults
# filled in): a list of the binned `spectrum`, whether the frequency axis
# is logarithmic, the frequency range, and the labels of the axes and of the
# values.
binned_hilbert <- function(x, which, energy, log_frequency, frequency_range,
                           time_bins, frequency_bins) {
  components <- imf_labels(x)
  chosen <- imf_positions(components, if (is.null(which)) seq_along(components) else which)
  if (length(chosen) == 0L) stop("nothing to draw: no IMF chosen.", call. = FALSE)
  # Summed near 1 in magnitude
  # and scaled back, unless the sums lie beyond the range of doubles (the
  # energy of a signal above about 1e154 or below about 1e-154): then the
  # key says by what power of two they are scaled.
  exponent <- scale_exponent(vapply(chosen, function(k)
    largest_magnitude(column_extremes(x$amplitude, k)), 0))
  energy <- checked_flag(energy, "energy")
  n <- length(x$time)
  bounds <- if (is.null(frequency_range)) amplitude_bounds(x, chosen, exponent)
  log_frequency <- if (is.null(log_frequency)) {
    spans_decades(if (is.null(frequency_range)) bounds else frequency_range)
  } else {
    checked_flag(log_frequency, "log_frequency")
  }
  if (is.null(frequency_range)) {
    frequency_range <- default_frequency_range(bounds, x$sampling_rate, n, log_frequency)
  }
  check_frequency_range(frequency_range, log_frequency)
  spectrum <- hilbert_spectrum(x$time, x$frequency, x$amplitude, chosen, exponent, energy,
                               frequency_range, log_frequency,
                               checked_bins(time_bins, "time_bins"),
                               checked_bins(frequency_bins, "frequency_bins"))
  value_label <- if (energy) "energy" else "amplitude"
  shift <- if (energy) 2 * exponent else exponent
  unscaled <- lapply(spectrum[c("spectrum", "marginal")], times_power_of_two, shift)
  scaled <- unlist(spectrum[c("spectrum", "marginal")])
  back <- unlist(unscaled)
  if (all(is.finite(back)) && all(back != 0 | scaled == 0)) {
    spectrum[c("spectrum", "marginal")] <- unscaled
  } else {
    value_label <- sprintf("%s / 2^%d", value_label, shift)
  }
  list(spectrum = spectrum,
       log_frequency = log_frequency, frequency_range = frequency_range,
       time_label = if (in_cycles_per_sample(x) && is.numeric(x$time))
         "sample" else "time",
       frequency_label = paste0("frequency (", shown_frequency_unit(x), ")"),
       value_label = value_label)
}

checked_bins <- function(bins, name) {
  check_argument(is_finite_number(bins) && bins >= 1, name, "one whole number >= 1")
  as.integer(bins)
}

check_frequency_range <- function(range, log_frequency) {
  check_argument(is_increasing_pair(range) && range[1L] >= 0 &&
                   (!log_frequency || range[1L] > 0),
                 "frequency_range",
                 "two increasing frequencies >= 0 (> 0 on a log axis)")
}

# Whether the frequencies of `range` (the two ends) span more than a decade.
spans_decades <- function(range) range[1L] > 0 && range[2L] / range[1L] > 10

# The most readings amplitude_bounds() weighs: beyond, those of an even
# spread of samples, which place quantiles of 0.5% and 99.5% as well at a
# fraction of the time and memory a sort of millions takes.
bound_readings <- 2^18

# The frequencies below which 0.5% and 99.5% of the amplitude of the IMFs
# `chosen` of Hilbert transform x lie, counting positive frequencies only;
# the amplitudes scaled by 2^-exponent.
amplitude_bounds <- function(x, chosen, exponent) {
  n <- length(x$time)
  rows <- if (n * length(chosen) <= bound_readings) seq_len(n) else
    round(seq(1, n, length.out = max(2, bound_readings %/% length(chosen))))
  frequency <- x$frequency[rows, chosen, drop = FALSE]
  amplitude <- times_power_of_two(x$amplitude[rows, chosen, drop = FALSE], -exponent)
  positive <- is.finite(frequency) & frequency > 0 & amplitude > 0
  if (!any(positive)) stop("no IMF has a positive frequency to draw.", call. = FALSE)
  weighted_quantiles(frequency[positive], amplitude[positive], c(0.005, 0.995))
}

# From 0 (on a log axis: the frequency below which 0.5% of the amplitude
# lies, a little lower, and at least one cycle per record of n samples) to
# a little above the frequency below which 99.5% of it lies, at most half
# the sampling rate; `bounds` are those two frequencies.
default_frequency_range <- function(bounds, sampling_rate, n, log_frequency) {
  upper <- min(sampling_rate / 2, 1.25 * bounds[2L])
  if (!log_frequency) return(c(0, upper))
  lower <- max(sampling_rate / n, bounds[1L] / 1.25)
  c(min(lower, upper / 10), upper)
}

# The unit of the frequencies of Hilbert transform h as its axes say it:
# cycles per year for a monthly or quarterly time series, whose unit of
# time is the year by R's own convention (print() of a ts names months and
# quarters), else the unit the transform records.
shown_frequency_unit <- function(h) {
  if (in_cycles_per_sample(h) || !is.numeric(h$time) || !h$sampling_rate %in% c(4, 12)) {
    return(h$frequency_unit)
  }
  "cycles per year"
}

# The colours of the Hilbert spectrum, from the weakest amplitude to the
# strongest: yellow through red, without the palest yellows, which are
# hard to tell from the white of a page.
spectrum_colours <- function(n = 64L) {
  grDevices::hcl.colors(n + n %/% 4L, "YlOrRd", rev = TRUE)[-seq_len(n %/% 4L)]
}

# The top of the colour scale: the 99th percentile of the cells that hold
# anything (a positive number even when none does).
colour_scale_top <- function(cells) {
  filled <- cells[cells > 0]
  if (length(filled) == 0L) return(1)
  stats::quantile(filled, 0.99, names = FALSE, type = 1)
}

# The two ends of the colour scale by default: from 0 to the top, or on a
# log scale from a thousandth of the top (or the weakest cell, if
# stronger) to the top.
colour_scale_limits <- function(cells, log_amplitude) {
  top <- colour_scale_top(cells)
  if (!log_amplitude) return(c(0, top))
  filled <- cells[cells > 0]
  weakest <- if (length(filled) > 0L) min(filled) else top / 1000
  c(min(max(weakest, top / 1000), top / 2), top)
}

# The values of v below which the fractions `probs` of the total weight lie.
weighted_quantiles <- function(v, weights, probs) {
  order <- order(v)
  # Relative to the largest, so that the running sum cannot overflow.
  weights <- weights / max(weights)
  cumulative <- cumsum(weights[order]) / sum(weights)
  v[order][pmin(findInterval(probs, cumulative) + 1L, length(v))]
}

# The amplitudes of the IMFs `chosen` of the matrix `amplitude`, times
# 2^-exponent (squared for the energy), at their times and the frequencies
# of the matrix `frequency`, summed on a grid of time bins (equal numbers of
# samples) by frequency bins (equal widths, of log10 frequency on a log
# axis), each cell divided by the samples of its time bin; the native
# library reads the matrices where they lie.  Each reading is shared by the
# two frequency bins whose centres it lies between, in proportion to its
# nearness (the whole of it in the first or last bin beyond their
# centres): a steady tone near the edge of two bins is one even line, not a
# dashed one that hops between them.  The marginal spectrum is the mean
# over all samples.
hilbert_spectrum <- function(time, frequency, amplitude, chosen, exponent, energy,
                             frequency_range, log_frequency, time_bins, frequency_bins) {
  n <- length(time)
  time_bins <- min(time_bins, n)
  scale <- if (log_frequency) log10 else identity
  edges <- seq(scale(frequency_range[1L]), scale(frequency_range[2L]),
               length.out = frequency_bins + 1L)
  # A time that is neither double nor integer underneath (rare in a zoo
  # index) is read as its numbers.
  numbers <- if (typeof(time) %in% c("double", "integer")) time else as.numeric(time)
  binned <- .Call(ondo_r$ondo_hilbert_bins, frequency, amplitude, as.integer(chosen), numbers,
                  as.double(c(time_bins, frequency_bins, edges[1L], edges[2L] - edges[1L],
                              frequency_range, exponent)),
                  c(log_frequency, energy))
  grid <- matrix(binned$grid, time_bins, frequency_bins)
  centres <- (edges[-1L] + edges[-length(edges)]) / 2
  bin_times <- binned$time
  # Dates and date-times (the index of a zoo series) stay what they are.
  if (!is.numeric(time)) bin_times <- time[1L] + (bin_times - as.numeric(time[1L]))
  list(time = bin_times,
       frequency = if (log_frequency) 10^centres else centres,
       spectrum = grid / binned$count,
       marginal = colSums(grid) / n)
}


# The image with its frequency axis (log10 positions on a log axis), the
# marginal spectrum beside it and the colour key under it.
draw_hilbert_spectrum <- function(s, log_frequency, log_amplitude, marginal, zlim, col,
                                  main, time_label, frequency_label, value_label, ...) {
  old <- graphics::par(mfrow = c(1L, 1L), mar = c(4, 4.5, 3, 2), mgp = c(2.6, 0.7, 0),
                       las = 1)
  on.exit(graphics::par(old))
  if (marginal) {
    graphics::layout(matrix(c(1L, 2L, 3L, 0L), 2L, byrow = TRUE), widths = c(4, 1.2),
                     heights = c(5, 1.3))
  } else {
    graphics::layout(matrix(1:2, 2L), heights = c(5, 1.3))
  }
  y <- if (log_frequency) log10(s$frequency) else s$frequency
  y_limits <- range(y) + c(-0.5, 0.5) * (y[2L] - y[1L])
  ticks <- frequency_ticks(y_limits, log_frequency)
  # The frequency label stands clear of the widest tick label; the colour
  # key below keeps the same left edge.
  label_line <- 1 + max(graphics::strwidth(ticks$labels, units = "inches")) /
    graphics::par("csi")
  left <- label_line + 1.4
  graphics::par(mar = c(4, left, 3, 2))
  scale <- if (log_amplitude) log10 else identity
  shown <- scale(pmin(pmax(s$spectrum, zlim[1L]), zlim[2L]))
  shown[s$spectrum == 0] <- NA
  graphics::image(as.numeric(s$time), y, shown, col = col, zlim = scale(zlim),
                  xlab = time_label, ylab = "", main = main, xaxt = "n", yaxt = "n",
                  ylim = y_limits, ...)
  draw_time_axis(s$time, labels = TRUE)
  graphics::axis(2L, at = ticks$at, labels = ticks$labels)
  graphics::mtext(frequency_label, side = 2L, line = label_line, las = 0,
                  cex = graphics::par("cex") * graphics::par("cex.lab"))
  graphics::box()
  if (marginal) {
    graphics::par(mar = c(4, 1, 3, 1))
    graphics::plot(s$marginal, y, type = "l", ylim = y_limits, yaxs = "i", yaxt = "n",
                   xaxt = "n", xlab = value_label, ylab = "", main = "marginal",
                   font.main = 1)
    # Two or three ticks: the panel is narrow.
    marginal_ticks <- pretty(c(0, s$marginal), n = 2L)
    graphics::axis(1L, at = marginal_ticks, labels = plain_numbers(marginal_ticks))
    graphics::axis(2L, at = ticks$at, labels = FALSE)
  }
  graphics::par(mar = c(3.4, left, 0.6, 2), mgp = c(2, 0.7, 0))
  levels <- seq(scale(zlim[1L]), scale(zlim[2L]), length.out = length(col) + 1L)
  graphics::image(levels[-1L] - diff(levels) / 2, 0, matrix(levels[-1L]), col = col,
                  zlim = scale(zlim), xaxt = "n", yaxt = "n",
                  xlab = paste0(value_label, if (log_amplitude) " (log scale)"), ylab = "")
  key <- grDevices::axisTicks(scale(zlim), log = log_amplitude)
  graphics::axis(1L, at = scale(key), labels = plain_numbers(key))
}

# The ticks of the frequency axis on the left: plain, or frequencies at
# their log10 positions (`limits` are log10 frequencies then).
frequency_ticks <- function(limits, log_frequency) {
  ticks <- grDevices::axisTicks(limits, log = log_frequency)
  list(at = if (log_frequency) log10(ticks) else ticks, labels = plain_numbers(ticks))
}
