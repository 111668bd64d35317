#' Decompose an image into intrinsic mode functions
#'
#' The two-dimensional Fast Iterative Filtering: an image, or any regular
#' grid of values (an elevation model such as [datasets::volcano], a
#' temperature field), is split into IMFs, from the finest texture to the
#' coarsest relief, and a residual; the IMFs and the residual add up to `z`.
#'
#' Each IMF is what a radially symmetric low-pass mask smooths away from
#' what is left of the image.  The mask's spectrum at each frequency of the
#' image is the spectrum of the one-dimensional mask of [fif()] at the
#' frequency's radius, so that a plane wave at any angle is filtered as a
#' signal of its wavelength would be; it is applied by two-dimensional
#' transforms, with the power of the filter chosen by the same convergence
#' test as in one dimension, and the decomposition runs the same loop as
#' [fif()]'s (the same mask growth and stops).
#'
#' @section The mask radius:
#' The radius of each mask is `mask_factor` times the wavelength of what is
#' left of the image, estimated from its extrema along lines: every column
#' and every row is read as a signal and its extrema counted (as [fif()]
#' counts them, each line continued past its ends as `boundary` says).  With
#' `a_down` and `a_across` the extrema per pixel along the columns and the
#' rows, the wavelength is `2 / sqrt(a_down^2 + a_across^2)` pixels.  For a
#' plane wave of wavelength w at angle t, the rows see the wavelength
#' `w / |cos t|` and the columns `w / |sin t|`, so the rule gives w at any
#' angle.  Counting the local maxima and minima of the image over its 8
#' neighbours instead gives nothing for a wave along an axis (its crests are
#' level) and, for a wave of wavelength 12 pixels, estimates from 8 to 25
#' pixels depending on its angle; the line rule stays within 2% of it
#' (see `tests/native/test_image.cpp`).  Once a mask reaches 20 pixels the
#' lines are smoothed before their extrema are counted, as a signal's
#' residual is, so that what is left of faster oscillations does not count.
#' From the second IMF on, a radius that would not exceed the previous one
#' is the previous one times `growth_factor`, rounded up, as in one
#' dimension.  The decomposition stops after `max_imfs` IMFs, when the
#' lines of what is left have on average 3 extrema or fewer both along the
#' columns and along the rows, or when nothing of the image is left above
#' rounding: that is the residual.
#'
#' The default `mask_factor` is 2.4, not [fif()]'s 1.6: a signal's rule
#' (twice the samples over the extrema plus one, rounded down) reads the
#' wavelength short, while the line rule reads it as it is, and a mask of
#' 1.6 wavelengths has its spectrum's floor on the oscillation itself, so
#' that one grating came out spread over several IMFs.  At 2.4 each grating
#' of `bench/images` comes out in one IMF.
#'
#' @section Edges:
#' The filtering treats the image as one period of a picture that repeats
#' in both directions.  `boundary = "mirror"` takes out the
#' least-squares plane through the image and mirrors what is left about its
#' last row and its last column, which joins every edge to itself without a
#' jump (cosine transforms do this without building the larger picture);
#' the plane goes back into the residual.  A slope left in would be
#' mirrored into a ridge along every edge, whose kink the masks of the
#' slower IMFs feel far inside the image: on the two gratings and the slope
#' of `bench/`, taking the plane out first cuts the error of the slower
#' grating from 4.4% to 1.5%.  `"periodic"` takes the image as it is,
#' for fields that do repeat (a texture tile, a global field in longitude),
#' where mirroring would add kinks.  Mirroring turns a grating at an angle
#' to the edges into its reflection, so within a mask's reach of every edge
#' the filters see the two crossed, and a diagonal grating's IMF carries a
#' pattern along the edges of 10-15% of the image's range.
#' `"predict"` (the default) takes out the plane too, then continues each column past the
#' top and bottom edges by the forecast of an autoregressive model of the
#' column fitted by Burg's method (as [fif()]'s default `boundary` continues
#' a signal), and each row of that taller image past the left and right
#' edges likewise, adding half the image's size again; each forecast fades
#' to 0 where the continuations meet, and the larger image is decomposed
#' as a periodic one, its masks and its stop read from the extrema of the
#' image itself.  A grating so goes on past the edges as itself: on
#' `bench/images` the largest error of each component's parts near the
#' edges falls from 4-8% to under 0.5% of the image's range, and away from
#' the edges from 4.4% to 0.9% for the slower grating, in as many parts,
#' for 1.2-1.9 times the time and, at 1024 x 1024, 60% more memory.  The
#' parts are always the image's own pixels.
#'
#' @inheritSection fif Interrupting, progress and parallel workers
#' @param z A numeric matrix of at least 3 rows and 3 columns, without
#'   missing or infinite values: an image or a regular grid.
#' @param ... Not used: the controls are given by their full names, and
#'   anything else (a misspelt or shortened name) is an error.
#' @param max_imfs,tolerance,max_iterations,mask_factor,growth_factor,progress,threads
#'   As for [fif()].
#' @param boundary `"predict"` (the default), `"mirror"` or `"periodic"`:
#'   how the image is continued past its edges (see Edges), as [fif()]'s
#'   `boundary` says how a signal is continued past its ends.
#' @return An object of class `"fif2d"`: a list with
#'   \describe{
#'     \item{imfs}{the IMFs, an array of rows x columns x IMFs, the finest
#'       first;}
#'     \item{residual}{the image minus the sum of the IMFs, a matrix;}
#'     \item{nimf}{the number of IMFs;}
#'     \item{iterations}{the filter iterations applied for each IMF;}
#'     \item{mask_length}{the mask radius, in pixels, of each IMF;}
#'     \item{controls}{the controls the decomposition was made with.}
#'   }
#'   Read it with [print()][print.fif2d()], [summary()][summary.fif2d()],
#'   [plot()][plot.fif2d()] and [as.array()][as.array.fif2d()]; keep some
#'   IMFs with \code{\link[=[.fif_decomposition]{d[i]}}.
#' @seealso [fif()] for signals.
#' @examples
#' d <- fif2d(datasets::volcano)
#' d
#' summary(d)
#' plot(d)
#'
#' # The parts add up to the image.
#' max(abs(rowSums(as.array(d), dims = 2) - datasets::volcano))
#' @export
fif2d <- function(z, ..., max_imfs = Inf, tolerance = 1e-4, max_iterations = 200,
                  mask_factor = 2.4, growth_factor = 1.3,
                  boundary = c("predict", "mirror", "periodic"), progress = interactive(),
                  threads = NULL) {
  check_dots_empty(...)
  z <- image_samples(z)
  controls <- decomposition_controls(max_imfs, tolerance, max_iterations,
                                     mask_factor, growth_factor, "fft",
                                     progress)
  controls$engine <- NULL
  controls$boundary <- checked_image_boundary(boundary)
  controls$threads <- requested_threads(threads)
  decompose_shape(image_shape, z, controls)
}

# An image, as decompose_shape() takes a shape: with mirrored or predicted
# edges, its least-squares plane taken out before and put back into the
# residual after; with predicted ones, the image continued past its edges
# and decomposed as a periodic one, then cut back.
image_shape <- list(
  check_memory = function(z, controls) {
    check_memory(image_need(nrow(z), ncol(z), controls), length(z), "fif2d()")
  },
  values = function(z) z,
  prepare = function(values, controls) {
    trend <- if (controls$boundary == "periodic") 0 else fitted_plane(values)
    prepared <- list(image = values - trend, trend = trend)
    if (controls$boundary != "predict") return(prepared)
    c(predicted_image(prepared$image), list(values = values))
  },
  run = function(prepared, controls) {
    controls$counted <- counted_window(prepared)
    if (controls$boundary == "predict") controls$boundary <- "periodic"
    .Call(ondo_r$ondo_decompose_image, prepared$image, controls)
  },
  finish = function(raw, prepared, z, controls) {
    if (controls$boundary == "predict") {
      raw <- image_record(raw, prepared$values, prepared$rows, prepared$cols)
    } else {
      raw$residual <- raw$residual + prepared$trend
    }
    new_fif2d(raw, z, recorded_controls(controls))
  })

# The least-squares plane a + b * row + c * column through z, as a matrix of
# its shape.  On a full grid the row and column slopes are independent:
# each is the slope of the row (column) means.
fitted_plane <- function(z) {
  slope <- function(means) {
    at <- seq_along(means) - (length(means) + 1) / 2
    at * sum(at * means) / sum(at^2)
  }
  mean(z) + outer(slope(rowMeans(z)), slope(colMeans(z)), `+`)
}

image_boundaries <- c("predict", "mirror", "periodic")

checked_image_boundary <- function(value) {
  choices <- paste("one of", quoted_choices(image_boundaries, ", "))
  match_choice(value, image_boundaries, function() control_error("boundary", choices, value))
}

# z as a double matrix (its dimnames kept), or an error that says what is
# wrong with it.
image_samples <- function(z) {
  problem <- image_problem(z)
  if (!is.null(problem)) stop("`z` ", problem, call. = FALSE)
  storage.mode(z) <- "double"
  z
}

image_problem <- function(z) {
  if (!is.matrix(z) || !(is.numeric(z) || is.logical(z))) {
    return(paste0("must be a numeric matrix (an image or a regular grid), ",
                  "not ", describe_class(z), "."))
  }
  if (any(dim(z) < 2L)) {
    return(paste0("must have more than a single row or column; it is ",
                  nrow(z), " x ", ncol(z), ". Decompose a single signal ",
                  "with fif()."))
  }
  if (any(dim(z) < 3L)) {
    return(paste0("is too small to have extrema: it is ", nrow(z), " x ",
                  ncol(z), ", and needs at least 3 rows and 3 columns."))
  }
  if (length(z) > .Machine$integer.max) return(too_many_problem(length(z), "values"))
  bad <- which(!is.finite(z), arr.ind = TRUE)
  if (nrow(bad) > 0L) {
    return(paste0("must not contain NA, NaN or infinite values (", nrow(bad),
                  " found, the first at row ", bad[1L, 1L], ", column ",
                  bad[1L, 2L], "); fill them in first."))
  }
  NULL
}

# The "fif2d" object of image z from the native result `raw` (its IMFs an
# array of rows x columns x IMFs, named), with z's row and column names.
new_fif2d <- function(raw, z, controls) {
  imfs <- raw$imfs
  residual <- raw$residual
  if (!is.null(dimnames(z))) {
    dimnames(imfs)[1:2] <- dimnames(z)
    dimnames(residual) <- dimnames(z)
  }
  with_imf_count(new_decomposition(list(imfs = imfs, residual = residual),
                                   raw[per_imf_elements],
                                   list(controls = controls), "fif2d"))
}

image_layout_problem <- function(x) {
  if (length(dim(x$imfs)) != 3L || !identical(dim(x$residual), dim(x$imfs)[1:2])) {
    return("`imfs` must be an array of rows x columns x IMFs, `residual` one image")
  }
  NULL
}
