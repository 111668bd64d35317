# ggplot2 versions of the plots of a joint decomposition, an image's
# decomposition and a phase-locking result, from the data the base plots
# draw: the long forms of the decompositions, the array of values.

#' Plot a joint decomposition, an image's decomposition or phase locking
#' with ggplot2
#'
#' `autoplot()` methods, when the suggested package ggplot2 is installed,
#' that draw what the base [plot()] methods draw and return a ggplot object
#' to change with ggplot2's `+`:
#' \describe{
#'   \item{a joint decomposition}{one panel per IMF with every channel in
#'     it, in its own colour, on a shared time axis ([plot.fif_joint()]);}
#'   \item{a set of joint decompositions}{the map of the periods of every
#'     channel of every record ([plot.fif_set()]);}
#'   \item{an image's decomposition}{the image, the IMFs and the residual as
#'     pictures, row 1 at the top ([plot.fif2d()]); with `scale = "each"`
#'     each panel's values are drawn from its lowest (0) to its highest (1);}
#'   \item{phase locking}{a matrix of the channels per IMF, each cell
#'     coloured and labelled with its phase-locking value
#'     ([plot.fif_phase_locking()]).}
#' }
#'
#' @param object A joint decomposition (see [fif_joint]) or a set of them, a decomposition
#'   returned by [fif2d()] or the result of [phase_locking()].
#' @param which The IMFs to draw: positions, names or a logical vector; all
#'   of them by default.
#' @param input,residual Whether to draw the image decomposed and the
#'   residual.
#' @param scale As for [plot.fif2d()]: `"each"` (the default) or `"shared"`.
#' @param ... Not used: an argument given here is an error.
#' @return A ggplot object.
#' @seealso [autoplot.fif()] for a signal's decomposition, a Hilbert
#'   spectrum and a set.
#' @examplesIf requireNamespace("ggplot2", quietly = TRUE)
#' library(ggplot2)
#' d <- fif(datasets::EuStockMarkets, joint = TRUE)
#' autoplot(d, which = 5:8)
#' autoplot(phase_locking(d), which = 5:8)
#' autoplot(fif2d(datasets::volcano))
#' @name autoplot.fif_joint
NULL

#' @rdname autoplot.fif_joint
#' @exportS3Method ggplot2::autoplot
autoplot.fif_joint <- function(object, which = seq_len(object$nimf), ...) {
  check_dots_empty(...)
  shown <- imf_labels(object)[imf_positions(imf_labels(object), which)]
  if (length(shown) == 0L) stop("nothing to draw: no IMF chosen.", call. = FALSE)
  long <- as.data.frame.fif_decomposition(object, long = TRUE)
  long <- long[long$component %in% shown, ]
  long$component <- factor(long$component, levels = shown)
  ggplot2::ggplot(long, aes_columns(x = "time", y = "value", colour = "channel")) +
    ggplot2::geom_line() +
    ggplot2::facet_grid(rows = ggplot2::vars(!!as.name("component")),
                        scales = "free_y", switch = "y") +
    ggplot2::labs(title = "Joint FIF decomposition", y = NULL,
                  x = if (has_times(object)) "time" else "sample") +
    ggplot2::theme(strip.placement = "outside", legend.position = "top")
}

#' @rdname autoplot.fif_joint
#' @exportS3Method ggplot2::autoplot
autoplot.fif_joint_set <- function(object, ...) {
  check_dots_empty(...)
  ggplot2::autoplot(joint_set_channels(object))
}

#' @rdname autoplot.fif_joint
#' @exportS3Method ggplot2::autoplot
autoplot.fif2d <- function(object, which = seq_len(object$nimf), input = TRUE,
                           residual = TRUE, scale = c("each", "shared"), ...) {
  check_dots_empty(...)
  scale <- match_choice(scale, image_scales, function() {
    control_error("scale", quoted_choices(image_scales), scale)
  })
  parts <- image_panels(object, which, input, residual)
  long <- data.frame(
    panel = factor(rep(names(parts), each = length(parts[[1L]])), levels = names(parts)),
    row = rep(row(parts[[1L]]), length(parts)),
    column = rep(col(parts[[1L]]), length(parts)),
    value = unlist(lapply(parts, function(m) {
      if (scale == "each") scaled_to_unit(m) else as.vector(m)
    }), use.names = FALSE))
  ggplot2::ggplot(long, aes_columns(x = "column", y = "row", fill = "value")) +
    ggplot2::geom_raster() +
    ggplot2::scale_y_reverse() +
    ggplot2::scale_fill_viridis_c(name = if (scale == "each") "value\n(per panel)" else "value") +
    ggplot2::coord_equal() +
    ggplot2::facet_wrap(ggplot2::vars(!!as.name("panel"))) +
    ggplot2::labs(title = "FIF decomposition of an image", x = NULL, y = NULL)
}

#' @rdname autoplot.fif_joint
#' @exportS3Method ggplot2::autoplot
autoplot.fif_phase_locking <- function(object, which = seq_len(dim(object)[3L]), ...) {
  check_dots_empty(...)
  shown <- imf_positions(dimnames(object)[[3L]], which)
  channels <- dimnames(object)[[1L]]
  m <- length(channels)
  cells <- data.frame(
    imf = factor(rep(dimnames(object)[[3L]][shown], each = m * m),
                 levels = dimnames(object)[[3L]][shown]),
    a = factor(rep(channels, m * length(shown)), levels = channels),
    b = factor(rep(rep(channels, each = m), length(shown)), levels = channels),
    value = as.vector(unclass(object)[, , shown]))
  cells$label <- format_significant(cells$value, 2L)
  ggplot2::ggplot(cells, aes_columns(x = "a", y = "b", fill = "value")) +
    ggplot2::geom_tile() +
    ggplot2::geom_text(aes_columns(label = "label")) +
    ggplot2::scale_fill_gradientn(colours = grDevices::hcl.colors(20L, "YlOrRd", rev = TRUE),
                                  limits = c(0, 1), name = "phase locking") +
    ggplot2::facet_wrap(ggplot2::vars(!!as.name("imf"))) +
    ggplot2::labs(title = "Phase locking between channels", x = NULL, y = NULL)
}

# The values of matrix m from its lowest (0) to its highest (1), as a
# vector; all 0 for a level m.  Scaled near 1 first, so that the range
# does not overflow.
scaled_to_unit <- function(m) {
  v <- near_one(as.vector(m))$values
  span <- max(v) - min(v)
  if (span == 0) return(v * 0)
  (v - min(v)) / span
}
