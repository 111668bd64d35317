# Reading a significance test: printed per IMF, drawn in the plane of
# mean period and energy (base graphics and ggplot2), and a set of tests.

#' Print or plot a significance test
#'
#' `print()` gives one line per IMF: its mean period (in units of time, as
#' [summary.fif()]), its energy (mean square), the energy noise of the model
#' is expected to put at that period, the noise's band at the level (its
#' quantiles `1 - level` and `level`), the p-value, and a star when the IMF
#' is significant.  `plot()` draws the energy-period plane on log-log axes:
#' the surrogates' IMFs as grey dots, the noise's expected energy as a line
#' and its band shaded, each IMF as a point numbered after it, filled when it
#' is significant.  `autoplot()` (with ggplot2 installed) draws the same
#' plane as a ggplot object.  For a set of tests, `print()` gives one line
#' per signal with its significant IMFs, and `plot()` one signal's plane.
#'
#' @param x,object The result of [significance()].
#' @param digits Significant digits of the periods, energies and p-values.
#' @param null Whether to draw the surrogates' IMFs.
#' @param main The title.
#' @param col The colours of significant IMFs and of the others.
#' @param signal For a set, the name or position of the signal to draw.
#' @param n The most signals to list.
#' @param ... For `plot()` of one test, further graphical parameters for
#'   [graphics::plot()]; for a set, further arguments for the plot of one
#'   test.  Otherwise not used: an argument given here is an error.
#' @return `print()` and `plot()`: `x`, invisibly; `autoplot()`: a ggplot
#'   object.
#' @seealso [significance()]
#' @examples
#' set.seed(1)
#' x <- sin(2 * pi * (1:2048) / 40) + rnorm(2048, sd = 2)
#' s <- significance(fif(x), surrogates = 50)
#' print(s, digits = 2)
#' plot(s)
#' @export
print.fif_significance <- function(x, digits = 3L, ...) {
  check_dots_empty(...)
  cat(sprintf("Significance of the IMFs against %s, level %s\n",
              noise_description(x$noise), format(x$level)))
  cat(sprintf("  signal: %d samples; %s\n", x$samples, band_description(x)))
  t <- x$imfs
  cells <- cbind(
    component = t$component,
    period = format_significant(t$period, digits),
    energy = format_significant(t$energy, digits),
    expected = format_significant(t$expected, digits),
    band = ifelse(is.na(t$lower), "-",
                  paste(format_significant(t$lower, digits),
                        format_significant(t$upper, digits), sep = " - ")),
    "p-value" = format_significant(t$p_value, digits),
    " " = ifelse(t$significant, "*", ""))
  print_table(cells)
  cat(sprintf("  %d of %d IMFs significant (*: p-value at most %s)%s\n",
              sum(t$significant), nrow(t), format(1 - x$level),
              if (x$unit != 1) sprintf("; periods in units of time (%s samples per unit)",
                                       format(x$unit)) else ""))
  invisible(x)
}

# Where the band of the test x came from: "null from 500 surrogates", or
# the analytic band and the periods it holds over.
band_description <- function(x) {
  if (identical(x$method, "analytic")) {
    periods <- analytic_periods(x$samples) / x$unit
    return(sprintf(paste0("analytic band (energy x period = variance), IMFs of periods ",
                          "%s to %s tested"), format_significant(periods[1L], 3L),
                   format_significant(periods[2L], 3L)))
  }
  sprintf("null from %d surrogates%s", x$surrogates, if (x$reused > 0L)
    sprintf(" (%d kept from earlier in this session)", x$reused) else "")
}

# "white noise", "red noise (AR(1) coefficient 0.7, fitted)", ...
noise_description <- function(model) {
  how <- if (model$fitted) ", fitted" else ""
  switch(model$model,
         white = "white noise",
         red = sprintf("red noise (AR(1) coefficient %s%s)", format(model$parameter), how),
         fgn = sprintf("fractional Gaussian noise (Hurst exponent %s%s)",
                       format(model$parameter), if (model$fitted) ", from the IMFs" else ""))
}

#' @rdname print.fif_significance
#' @export
plot.fif_significance <- function(x, null = TRUE, main = NULL,
                                  col = c("firebrick", "grey20"), ...) {
  check_dots_graphical(...)
  if (is.null(main)) main <- paste("IMFs against", noise_description(x$noise))
  t <- x$imfs[is.finite(x$imfs$period), ]
  band <- x$band
  # Room below the axis for the legend, which inside the plot would cover
  # points at some sizes and data.
  old <- graphics::par(mar = graphics::par("mar") + c(2.5, 0, 0, 0))
  on.exit(graphics::par(old))
  # Room above the highest point for its number.
  energies <- range(band$lower, band$upper, t$energy)
  graphics::plot(range(band$period, t$period), energies * c(1, 1.5),
                 type = "n", log = "xy",
                 xlab = period_label(x), ylab = "energy (mean square)", ...)
  graphics::title(main = title_fitted(main))
  if (null) graphics::points(x$null$period, x$null$energy, pch = 20, cex = 0.3,
                             col = grDevices::adjustcolor("grey50", 0.4))
  graphics::polygon(c(band$period, rev(band$period)), c(band$lower, rev(band$upper)),
                    col = grDevices::adjustcolor("steelblue", 0.25), border = NA)
  graphics::lines(band$period, band$expected, col = "steelblue", lwd = 2)
  colours <- ifelse(t$significant, col[1L], col[2L])
  graphics::points(t$period, t$energy, pch = ifelse(t$significant, 19, 1), col = colours,
                   cex = 1.3)
  graphics::text(t$period, t$energy, sub("IMF", "", t$component), pos = 3L,
                 col = colours, cex = 0.8)
  # At the foot of the figure, in the room made for it.
  graphics::legend(graphics::grconvertX(0.5, "nfc", "user"),
                   graphics::grconvertY(0, "nfc", "user"), xjust = 0.5, yjust = 0,
                   xpd = NA, bty = "n", cex = 0.8, ncol = 2,
                   legend = c("IMF, significant", "IMF, within noise", "noise expected",
                              sprintf("noise band (%s)", format(x$level))),
                   pch = c(19, 1, NA, 15), lty = c(NA, NA, 1, NA), lwd = c(NA, NA, 2, NA),
                   col = c(col, "steelblue", grDevices::adjustcolor("steelblue", 0.25)),
                   pt.cex = c(1.3, 1.3, NA, 2))
  invisible(x)
}

# The title `main`, broken before its parenthesis when it is wider than the
# plot: the noise model's parameters go on a line of their own.
title_fitted <- function(main) {
  width <- graphics::strwidth(main, units = "inches", cex = graphics::par("cex.main"),
                              font = graphics::par("font.main"))
  if (width <= graphics::par("pin")[1L]) return(main)
  sub(" (", "\n(", main, fixed = TRUE)
}

period_label <- function(x) {
  if (x$unit == 1) "mean period (samples)" else "mean period (units of time)"
}

#' @rdname print.fif_significance
#' @exportS3Method ggplot2::autoplot
autoplot.fif_significance <- function(object, null = TRUE, ...) {
  check_dots_empty(...)
  t <- object$imfs[is.finite(object$imfs$period), ]
  t$label <- sub("IMF", "", t$component)
  t$call <- factor(ifelse(t$significant, "significant", "within noise"),
                   levels = c("significant", "within noise"))
  plot <- ggplot2::ggplot(object$band, aes_columns(x = "period"))
  if (null) {
    plot <- plot + ggplot2::geom_point(data = object$null, aes_columns(y = "energy"),
                                       colour = "grey50", alpha = 0.3, size = 0.5)
  }
  plot +
    ggplot2::geom_ribbon(aes_columns(ymin = "lower", ymax = "upper"),
                         fill = "steelblue", alpha = 0.25) +
    ggplot2::geom_line(aes_columns(y = "expected"), colour = "steelblue", linewidth = 1) +
    ggplot2::geom_point(data = t, aes_columns(y = "energy", shape = "call", colour = "call"),
                        size = 2.5) +
    ggplot2::geom_text(data = t, aes_columns(y = "energy", label = "label", colour = "call"),
                       vjust = -0.9, size = 3, show.legend = FALSE) +
    ggplot2::scale_shape_manual(values = c(significant = 19, "within noise" = 1),
                                drop = FALSE, name = NULL) +
    ggplot2::scale_colour_manual(values = c(significant = "firebrick",
                                            "within noise" = "grey20"),
                                 drop = FALSE, name = NULL) +
    ggplot2::scale_x_log10() + ggplot2::scale_y_log10() +
    ggplot2::labs(title = paste("IMFs against", noise_description(object$noise)),
                  x = period_label(object), y = "energy (mean square)")
}

#' @rdname print.fif_significance
#' @export
print.fif_significance_set <- function(x, n = 20L, ...) {
  check_dots_empty(...)
  first <- x[[1L]]
  print_members(x, n, sprintf("Significance of the IMFs (level %s) of", format(first$level)),
                function(shown) {
    print_table(cbind(
      signal = names(shown),
      noise = vapply(shown, function(s) noise_description(s$noise), ""),
      IMFs = vapply(shown, function(s) nrow(s$imfs), 1L),
      significant = vapply(shown, function(s) {
        kept <- s$imfs$component[s$imfs$significant]
        if (length(kept) == 0L) "none" else paste(kept, collapse = ", ")
      }, "")))
  })
  invisible(x)
}

#' @rdname print.fif_significance
#' @export
plot.fif_significance_set <- function(x, signal = 1L, ...) {
  position <- signal_position(x, signal)
  graphics::plot(x[[position]], main = paste("IMFs of", names(x)[position]), ...)
  invisible(x)
}
