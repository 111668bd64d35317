# A signal less its noise: the sum of the IMFs significance() calls more
# than noise.

#' The signal without its noise
#'
#' `denoise()` adds up the IMFs of a decomposition that [significance()]
#' finds significant against a noise model, and with `trend = TRUE` the
#' residual (the trend, which is not tested) as well: what is left of the
#' signal when the IMFs that noise of the model could have made are taken
#' out.  The choices are recorded as attributes of the result.
#'
#' @param x A decomposition returned by [fif()], a set of them, or a joint
#'   decomposition.
#' @param test The result of [significance()] of `x`; by default the test
#'   is made with the arguments in `...`.
#' @param trend Whether to add the residual.
#' @param ... Arguments for [significance()] (`noise`, `level`,
#'   `surrogates`, ...), when `test` is not given.
#' @return The denoised signal, a vector (a time series or a zoo series
#'   when the signal is one), with the attributes `imfs` (the names of the
#'   IMFs kept), `trend`, `noise` (the model, as [significance()] gives it)
#'   and `level`.  For a set, a list of them named after the signals.  For
#'   a joint decomposition, a matrix of samples x channels (a multivariate
#'   time series when the record is one), its attribute `imfs` a list of
#'   the IMFs kept in each channel.
#' @seealso [significance()]
#' @examples
#' set.seed(1)
#' t <- 1:2048
#' clean <- sin(2 * pi * t / 40)
#' x <- clean + rnorm(2048)
#' y <- denoise(fif(x), surrogates = 50)
#' attributes(y)[c("imfs", "trend", "level")]
#' c(noisy = sqrt(mean((x - clean)^2)), denoised = sqrt(mean((y - clean)^2)))
#' @export
denoise <- function(x, test = NULL, trend = FALSE, ...) UseMethod("denoise")

#' @rdname denoise
#' @export
denoise.default <- function(x, test = NULL, trend = FALSE, ...) {
  stop("denoise() takes a decomposition returned by fif(), not ",
       describe_class(x), ".", call. = FALSE)
}

#' @rdname denoise
#' @export
denoise.fif <- function(x, test = NULL, trend = FALSE, ...) {
  checked_flag(trend, "trend")
  if (is.null(test)) {
    test <- significance(x, ...)
  } else {
    check_dots_empty(...)
    if (!inherits(test, "fif_significance") || !identical(test$imfs$component, imf_labels(x)) ||
        test$samples != sample_count(x)) {
      stop("`test` must be the result of significance() of `x`.", call. = FALSE)
    }
  }
  kept <- test$imfs$significant
  values <- rowSums(plain_imfs(x)[, kept, drop = FALSE])
  if (trend) values <- values + as.vector(x$residual)
  structure(with_time_base(values, time_base(x)), imfs = imf_labels(x)[kept],
            trend = trend, noise = test$noise, level = test$level)
}

#' @rdname denoise
#' @export
denoise.fif_set <- function(x, test = NULL, trend = FALSE, ...) {
  tests <- if (is.null(test)) significance(x, ...) else test
  if (!inherits(tests, "fif_significance_set") || !identical(names(tests), names(x))) {
    stop("`test` must be the result of significance() of `x`.", call. = FALSE)
  }
  Map(denoise, unclass(x), unclass(tests), trend = trend)
}

#' @rdname denoise
#' @export
denoise.fif_joint <- function(x, test = NULL, trend = FALSE, ...) {
  channels <- channel_set(x)
  tests <- if (is.null(test)) significance(x, ...) else test
  if (!inherits(tests, "fif_significance_set") ||
      !identical(names(tests), names(channels))) {
    stop("`test` must be the result of significance() of `x`.", call. = FALSE)
  }
  denoised <- Map(denoise, unclass(channels), unclass(tests), trend = trend)
  structure(with_time_base(do.call(cbind, lapply(denoised, as.vector)), time_base(x)),
            imfs = lapply(denoised, attr, "imfs"), trend = trend,
            noise = lapply(unclass(tests), `[[`, "noise"), level = tests[[1L]]$level)
}
