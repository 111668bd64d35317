# Methods of an image's decomposition: as an array, summarised, printed,
# drawn, some IMFs kept.

#' The parts of an image's decomposition as one array
#'
#' @param x A decomposition returned by [fif2d()].
#' @param ... Not used: an argument given here is an error.
#' @return An array of rows x columns x parts: the IMFs from the finest to
#'   the coarsest, then the residual (the third dimension is named `IMF1`,
#'   ..., `residual`).  Summed over the parts, it is the image.
#' @seealso [fif2d()]
#' @examples
#' d <- fif2d(datasets::volcano)
#' parts <- as.array(d)
#' dim(parts)
#' max(abs(rowSums(parts, dims = 2) - datasets::volcano))
#' @export
as.array.fif2d <- function(x, ...) {
  check_dots_empty(...)
  spatial <- dim(x$residual)
  parts <- array(c(x$imfs, x$residual), dim = c(spatial, imf_count(x) + 1L))
  dimnames(parts) <- c(if (is.null(dimnames(x$residual))) list(NULL, NULL)
                       else dimnames(x$residual),
                       list(c(imf_labels(x), "residual")))
  parts
}

#' Summarise an image's decomposition
#'
#' `summary()` describes each part of the decomposition (the IMFs from the
#' finest to the coarsest, then the residual) by its mean wavelength and its
#' share of the variance; `print()` shows the same table.
#'
#' \describe{
#'   \item{wavelength}{the mean wavelength in pixels, from the extrema along
#'     the part's columns and rows as [fif2d()] reads them for the mask
#'     radius: with `a_down` and `a_across` the extrema per pixel along the
#'     columns and along the rows, `2 / sqrt(a_down^2 + a_across^2)`.  `NA`
#'     (shown as "-") for a part without extrema.}
#'   \item{variance}{the part's share, in percent, of the sum of the
#'     variances of all parts (each centred first).}
#' }
#'
#' @param object,x A decomposition returned by [fif2d()], or its summary.
#' @param digits Significant digits of the wavelengths and shares.
#' @param ... Not used: an argument given here is an error.
#' @return `summary()`: an object of class `"summary.fif2d"`, a list with
#'   `rows`, `cols`, `nimf` and `parts`, a data frame with columns `part`,
#'   `wavelength` and `variance`.  The print methods return their argument
#'   invisibly.
#' @seealso [fif2d()]
#' @examples
#' d <- fif2d(datasets::volcano)
#' summary(d)
#' @export
summary.fif2d <- function(object, ...) {
  check_dots_empty(...)
  # Near 1 in magnitude, so that the squares neither overflow nor underflow.
  parts <- near_one(as.array(object))$values
  count <- dim(parts)[3L]
  squares <- vapply(seq_len(count), function(k) {
    part <- parts[, , k]
    sum((part - mean(part))^2)
  }, 0)
  table <- data.frame(
    part = dimnames(parts)[[3L]],
    wavelength = vapply(seq_len(count), function(k) mean_wavelength(parts[, , k]), 0),
    variance = if (sum(squares) > 0) 100 * squares / sum(squares) else squares,
    row.names = NULL, stringsAsFactors = FALSE)
  structure(list(rows = dim(parts)[1L], cols = dim(parts)[2L],
                 nimf = imf_count(object), parts = table),
            class = "summary.fif2d")
}

#' @rdname summary.fif2d
#' @export
print.summary.fif2d <- function(x, digits = 3L, ...) {
  check_dots_empty(...)
  cat("Fast Iterative Filtering decomposition of an image\n")
  cat(sprintf("  image: %d x %d pixels\n", x$rows, x$cols))
  cat(sprintf("  IMFs:  %d\n", x$nimf))
  print_table(cbind(part = x$parts$part,
                    wavelength = format_significant(x$parts$wavelength, digits),
                    variance = format_share(x$parts$variance, digits)))
  cat("  wavelengths in pixels\n")
  invisible(x)
}

#' @rdname summary.fif2d
#' @export
print.fif2d <- function(x, digits = 3L, ...) {
  check_dots_empty(...)
  print(summary(x), digits = digits)
  invisible(x)
}

#' @export
part_coordinates.fif2d <- function(x) {
  rows <- nrow(x$residual)
  columns <- ncol(x$residual)
  data.frame(row = rep(seq_len(rows), columns), column = rep(seq_len(columns), each = rows))
}

# The mean wavelength of each IMF of an image's decomposition, in pixels.
#' @export
imf_periods.fif2d <- function(x) {
  vapply(seq_len(imf_count(x)), function(k) mean_wavelength(imf_values(x, k)), 0)
}

# How the panels of an image's decomposition are coloured, the default first.
image_scales <- c("each", "shared")

# The panels of plot.fif2d() as a named list of matrices: the image, the
# IMFs chosen by `which` and the residual, as asked; an error when none is.
image_panels <- function(x, which, input, residual) {
  parts <- as.array(x)
  panels <- c(imf_positions(imf_labels(x), which),
              if (residual) imf_count(x) + 1L)
  shown <- lapply(panels, function(k) parts[, , k])
  names(shown) <- dimnames(parts)[[3L]][panels]
  if (input) shown <- c(list(image = rowSums(parts, dims = 2L)), shown)
  if (length(shown) == 0L) stop("nothing to draw: no IMF, image or residual chosen.",
                                call. = FALSE)
  shown
}

# Mean wavelength in pixels of a matrix from the extrema along its columns
# and rows (a change of direction between level-free steps); NA without any.
mean_wavelength <- function(m) {
  extrema_per_pixel <- function(m) {
    steps <- sign(diff(m))
    turns <- steps[-1L, , drop = FALSE] * steps[-nrow(steps), , drop = FALSE] < 0
    sum(turns) / length(m)
  }
  rate <- sqrt(extrema_per_pixel(m)^2 + extrema_per_pixel(t(m))^2)
  if (rate == 0) NA_real_ else 2 / rate
}

#' Plot an image's decomposition
#'
#' Draws the image, each IMF and the residual as images on one page, in a
#' grid of panels read from left to right and top to bottom, each with its
#' colour bar.  Each panel shows the matrix as [graphics::image()] does:
#' row i at x = i (left to right), column j at y = j (bottom to top), so
#' that `plot(fif2d(volcano))` shows the volcano as `image(volcano)` does.
#'
#' @param x A decomposition returned by [fif2d()].
#' @param which The IMFs to draw, selected as for \code{\link[=[.fif_decomposition]{d[i]}}.
#'   All of them by default.
#' @param input,residual Whether to draw the image decomposed and the
#'   residual, as for [plot.fif()].
#' @param scale `"each"` (the default) gives every panel its own colour
#'   scale, so that fine IMFs of small amplitude show their pattern;
#'   `"shared"` draws every panel on one scale, so that amplitudes compare.
#' @param col The colours of the scale, from the lowest value to the
#'   highest.
#' @param main The title above the panels.
#' @param ... Further graphical parameters for [graphics::image()].
#' @return `x`, invisibly.
#' @seealso [fif2d()]
#' @examples
#' d <- fif2d(datasets::volcano)
#' plot(d)
#' plot(d, which = 1:2, scale = "shared")
#' @export
plot.fif2d <- function(x, which = seq_len(x$nimf), input = TRUE,
                       residual = TRUE, scale = c("each", "shared"),
                       col = grDevices::hcl.colors(64, "viridis"),
                       main = "FIF decomposition of an image", ...) {
  check_dots_graphical(...)
  scale <- match.arg(scale)
  shown <- image_panels(x, which, input, residual)
  limits <- if (scale == "shared") range(unlist(lapply(shown, range))) else NULL
  across <- ceiling(sqrt(length(shown)))
  old <- graphics::par(mfrow = c(ceiling(length(shown) / across), across),
                       mar = c(0.5, 0.5, 1.8, 3.8), oma = c(0, 0, 2.5, 0), las = 1)
  on.exit(graphics::par(old))
  for (name in names(shown)) {
    m <- shown[[name]]
    zlim <- if (is.null(limits)) range(m) else limits
    if (zlim[1L] == zlim[2L]) zlim <- zlim + c(-0.5, 0.5)
    graphics::image(seq_len(nrow(m)), seq_len(ncol(m)), m, zlim = zlim, col = col,
                    axes = FALSE, xlab = "", ylab = "", asp = 1, useRaster = TRUE, ...)
    graphics::title(name, line = 0.5)
    colour_bar(zlim, col, right_of = nrow(m) + 0.5, from = 0.5, to = ncol(m) + 0.5)
  }
  graphics::mtext(main, side = 3L, line = 0.8, outer = TRUE, font = 2L)
  invisible(x)
}

# A colour bar of the colours `col` for the values zlim, drawn upright in
# the panel's right margin beside an image whose right edge is at x =
# `right_of` (user coordinates), from y = `from` to `to`, with its scale on
# its right.
colour_bar <- function(zlim, col, right_of, from, to) {
  width <- diff(graphics::par("usr")[1:2])
  left <- right_of + 0.03 * width
  right <- left + 0.05 * width
  edges <- seq(from, to, length.out = length(col) + 1L)
  graphics::rect(left, edges[-length(edges)], right, edges[-1L], col = col, border = NA,
                 xpd = TRUE)
  graphics::rect(left, from, right, to, xpd = TRUE)
  ticks <- pretty(zlim)
  ticks <- ticks[ticks >= zlim[1L] & ticks <= zlim[2L]]
  graphics::axis(4L, at = from + (ticks - zlim[1L]) / diff(zlim) * (to - from),
                 labels = plain_numbers(ticks), pos = right, cex.axis = 0.75,
                 mgp = c(3, 0.4, 0), tcl = -0.3, xpd = TRUE)
}
