# ggplot2 versions of the package's plots, registered as autoplot() methods
# when ggplot2 is installed.  Each draws what the base plot draws, from the
# same data: the panels of a decomposition, the binned Hilbert spectrum, the
# map of a set.

#' Plot a decomposition, a Hilbert spectrum or a set with ggplot2
#'
#' `autoplot()` methods for the objects of this package, when the suggested
#' package ggplot2 is installed: each returns a ggplot object that draws
#' what the base [plot()] method draws, and can be changed with ggplot2's
#' `+` (themes, labels, scales).
#' \describe{
#'   \item{a decomposition}{the signal, the IMFs and the residual stacked
#'     on a shared time axis, each with its own vertical scale (facets), as
#'     [plot.fif()] draws them on one page;}
#'   \item{a Hilbert spectrum}{the amplitude (or energy) over time and
#'     frequency, binned as [plot.fif_hilbert()] bins it, on a log frequency
#'     axis under the same rule; without the marginal spectrum;}
#'   \item{a set}{the map of [plot.fif_set()]: one row per signal, one point
#'     per IMF at its mean period, its area the IMF's share of the variance.}
#' }
#'
#' @param object A decomposition returned by [fif()], the result of
#'   [hilbert()], or a set of decompositions (see [fif_set]).
#' @param which The IMFs to draw, selected as for \code{\link[=[.fif]{d[i]}};
#'   all of them by default.
#' @param input,residual Whether to draw the signal decomposed and the
#'   residual.
#' @param energy,log_frequency,frequency_range,time_bins,frequency_bins,log_amplitude
#'   As for [plot.fif_hilbert()].
#' @param ... Not used: an argument given here is an error.
#' @return A ggplot object.
#' @seealso [plot.fif()], [plot.fif_hilbert()], [plot.fif_set()]; the
#'   `as.data.frame()` methods give the same data for plots of one's own.
#' @examplesIf requireNamespace("ggplot2", quietly = TRUE)
#' library(ggplot2)
#' d <- fif(datasets::co2)
#' autoplot(d)
#' autoplot(d, which = 1:2, input = FALSE) + theme_minimal()
#' autoplot(hilbert(d), which = 1:3)
#' autoplot(fif(cbind(male = datasets::mdeaths, female = datasets::fdeaths)))
#' @name autoplot.fif
NULL

#' @rdname autoplot.fif
#' @exportS3Method ggplot2::autoplot
autoplot.fif <- function(object, which = seq_len(object$nimf), input = TRUE,
                         residual = TRUE, ...) {
  check_dots_empty(...)
  panels <- chosen_panels(object, which, input, residual)
  curves <- lapply(panels, component_envelope, x = object, at = sample_times(object))
  column <- function(name) unlist(lapply(curves, `[[`, name), use.names = FALSE)
  # Each curve as the band of its envelope: a line where it is resolved
  # (lower and upper alike), the band filled where it is not.
  long <- data.frame(
    component = factor(rep(names(panels), lengths(lapply(curves, `[[`, "lower"))),
                       levels = names(panels)),
    time = do.call(c, unname(lapply(curves, `[[`, "at"))),
    lower = column("lower"), upper = column("upper"))
  ggplot2::ggplot(long, aes_columns(x = "time", ymin = "lower", ymax = "upper")) +
    ggplot2::geom_ribbon(fill = "black", colour = "black", linewidth = 0.5) +
    ggplot2::facet_grid(rows = ggplot2::vars(!!as.name("component")),
                        scales = "free_y", switch = "y") +
    ggplot2::labs(title = "FIF decomposition", y = NULL,
                  x = if (has_times(object)) "time" else "sample") +
    ggplot2::theme(strip.placement = "outside")
}

#' @rdname autoplot.fif
#' @exportS3Method ggplot2::autoplot
autoplot.fif_hilbert <- function(object, which = NULL, energy = FALSE,
                                 log_frequency = NULL, frequency_range = NULL,
                                 time_bins = 400L, frequency_bins = 200L,
                                 log_amplitude = TRUE, ...) {
  check_dots_empty(...)
  binned <- binned_hilbert(object, which, energy, log_frequency, frequency_range,
                           time_bins, frequency_bins)
  log_amplitude <- checked_flag(log_amplitude, "log_amplitude")
  s <- binned$spectrum
  cells <- data.frame(time = rep(s$time, length(s$frequency)),
                      frequency = rep(s$frequency, each = length(s$time)),
                      value = as.vector(s$spectrum))
  cells <- cells[cells$value > 0, ]
  ggplot2::ggplot(cells, aes_columns(x = "time", y = "frequency", fill = "value")) +
    # Tiles rather than a raster: the time bins hold whole samples, so their
    # centres are not exactly evenly spaced.
    ggplot2::geom_tile(width = diff(range(s$time)) / max(1L, length(s$time) - 1L)) +
    ggplot2::scale_fill_gradientn(
      colours = spectrum_colours(),
      limits = colour_scale_limits(s$spectrum, log_amplitude),
      oob = function(v, range) pmin(pmax(v, range[1L]), range[2L]),
      trans = if (log_amplitude) "log10" else "identity", labels = plain_numbers,
      name = binned$value_label) +
    ggplot2::scale_x_continuous(labels = plain_numbers) +
    (if (binned$log_frequency) ggplot2::scale_y_log10(labels = plain_numbers) else
      ggplot2::scale_y_continuous(labels = plain_numbers)) +
    ggplot2::expand_limits(y = binned$frequency_range) +
    ggplot2::labs(title = "Hilbert spectrum", x = binned$time_label,
                  y = binned$frequency_label)
}

#' @rdname autoplot.fif
#' @exportS3Method ggplot2::autoplot
autoplot.fif_set <- function(object, ...) {
  check_dots_empty(...)
  ggplot2::ggplot(period_map(object),
                  aes_columns(x = "period", y = "signal", size = "variance")) +
    ggplot2::geom_point(shape = 1) +
    ggplot2::scale_x_log10() +
    ggplot2::scale_y_discrete(limits = rev) +
    ggplot2::scale_size_area(name = "variance (%)", max_size = 8,
                             breaks = c(1, 10, 50), limits = c(0, 100)) +
    ggplot2::labs(title = "Periods of the IMFs", x = period_axis(object)$label,
                  y = NULL)
}

# An aesthetic mapping of ggplot2 from aesthetics to column names:
# aes_columns(x = "time") maps x to the column time.
aes_columns <- function(...) do.call(ggplot2::aes, lapply(list(...), as.name))
