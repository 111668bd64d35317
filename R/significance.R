# Which IMFs are more than noise: each IMF's energy, at its mean period,
# against the IMFs of noise records decomposed alike.

#' Which IMFs are more than noise
#'
#' `significance()` tests each IMF of a decomposition against a model of
#' noise: its energy (mean square) at its mean period is set against the
#' energies of the IMFs of the same mean period that records of noise of the
#' same length and variance give, decomposed with the same controls.  An
#' IMF whose energy lies above the noise's at the level asked for is
#' significant: more than the noise would put there.
#'
#' Decomposed, noise is a filter bank: each IMF's mean period about twice
#' the previous one's, its energy falling with its period along a straight
#' line in the log-log plane (for white noise, energy times period is about
#' constant), spread about that line the more widely the fewer cycles the
#' IMF holds.  The null is drawn from `surrogates` noise records of the
#' signal's length, decomposed as a set (see [fif_set]: over the threads
#' and the future plan, with progress, stopped by an interrupt) with the
#' controls the decomposition recorded.  Each IMF is compared with the
#' surrogates' IMFs of the same number: noise IMFs of one number are one
#' band of the filter bank, a population of their own, which the signal's
#' IMF of that number belongs to when the signal is noise of the model.  A
#' straight line of their log energies on their log periods gives the
#' expected energy at the IMF's period, and their spread about it the band;
#' the p-value is the share of them at least as far above their line as the
#' IMF is (counting the IMF itself).  Under a fitted model (red noise, or
#' fractional Gaussian noise without `hurst`) the line is drawn on the value
#' each surrogate would be fitted from as well (its lag-one
#' autocorrelation, or its filter bank's Hurst exponent), and read at the
#' signal's: the signal's fastest IMF is all but fixed by the coefficient
#' fitted to it, and is compared with surrogates of the same value.  An IMF
#' of a number that fewer than 20 surrogates reach, or whose period lies
#' outside the periods of its number in the null, is compared with the
#' surrogates' IMFs of the nearest mean periods (as many as there are
#' surrogates) instead; the column `compared` says which.  The test is one
#' sided: an IMF with less energy than noise is not significant.  On noise
#' of the model, about `1 - level` of the IMFs of every number are called
#' significant (see `bench/README.md` in the source package for the
#' calibration and the power).
#'
#' The residual, which holds the trend, is not tested, and is left out of
#' the variance: the energies are compared relative to the variance of the
#' sum of the IMFs, in the signal and in each surrogate, and the noise
#' models are fitted to that sum.
#'
#' A joint decomposition (see [fif_joint]) is tested channel by channel:
#' its surrogates are records of as many channels, each drawn from the
#' model fitted to its channel, decomposed jointly as `x` was, and each
#' channel's IMFs are compared with the same channel's of the surrogates.
#' An image's IMFs (see [fif2d()]) are refused: there is no noise model of
#' images here.
#'
#' The surrogates are kept for the session, for a length, a noise model
#' (with its parameter) and the controls: a second test of a record of the
#' same length and model reuses them (and decomposes only the ones missing
#' when more are asked for), and says so.  They are drawn from R's random
#' numbers: call [set.seed()] first for a reproducible test.
#'
#' @section The analytic band:
#' White noise's filter bank obeys a law between its fastest IMFs and its
#' slowest: an IMF of mean period \eqn{T} samples holds an energy of about
#' the variance of the IMFs' sum over \eqn{T}, and the log of energy times
#' period spreads about 0 with a standard deviation of about
#' \eqn{1.45 \sqrt{T / n}}{1.45 sqrt(T / n)} (n the record's length): the
#' mean of a band-limited square over the n / T cycles it holds.  From the
#' third IMF to the third from the slowest (periods of 10 to n / 8
#' samples) the law holds to a few percent in energy times period, and
#' `significance(d, surrogates = 0)` reads the band from it with no
#' surrogates at all (energy times period, over the variance, as a
#' chi-square of \eqn{2n / (1.45^2 T)}{2 n / (1.45^2 T)} degrees of
#' freedom over their number, the p-value from it);
#' the IMFs outside those periods, where the law does not hold (the
#' first's energy is some 1.8 times it, the slowest's several times), are
#' not tested (no p-value, not significant).  `method` says which band a
#' result used, and `print()` says so.  The law is that of the default
#' controls; with others, or to test every IMF, use the surrogates.
#'
#' @section Noise models:
#' \describe{
#'   \item{`"white"`}{independent Gaussian samples: a flat spectrum, the
#'     noise of a measurement with no memory.  Its IMFs' energy falls as
#'     the inverse of their period.  Assumes that nothing in the signal's
#'     noise is correlated from one sample to the next; a signal whose noise
#'     is smoother than that (most geophysical and economic records) has
#'     slow IMFs more energetic than white noise's, which this model calls
#'     significant.}
#'   \item{`"red"`}{a first-order autoregressive process, each sample
#'     `ar1` times the previous one plus an independent Gaussian innovation:
#'     a spectrum that rises towards the slow periods and flattens beyond
#'     the process's memory.  `ar1` is fitted to the sum of the IMFs, as its
#'     lag-one autocorrelation, unless given; the fit is rounded (to two
#'     significant digits of `1 - ar1` when positive, two decimals
#'     otherwise) so that records of similar redness share one null.
#'     Assumes the noise forgets exponentially fast; the usual null of
#'     climate records.  A strong oscillation in the signal raises the
#'     fitted coefficient towards its own and makes the test conservative.
#'     The first IMF's share of the variance is all but fixed by the
#'     lag-one autocorrelation, so it is read beside the surrogates' own.}
#'   \item{`"fgn"`}{fractional Gaussian noise of Hurst exponent `hurst`:
#'     a spectrum that is a power of the frequency at every period, from a
#'     long memory (`hurst` above 0.5, persistent) or an alternating one
#'     (below 0.5); 0.5 is white noise.  Its IMFs' energy goes as their
#'     period to the power `2 * hurst - 2`, so `hurst` is estimated, unless
#'     given, from the slope of the signal's own IMFs' log energies on their
#'     log periods (the first IMF and the last left out), rounded to two
#'     decimals.  Assumes scale-free noise; an oscillation in the signal
#'     bends the slope it is estimated from, so give `hurst` when it is
#'     known from elsewhere.  Drawn exactly, by circulant embedding of its
#'     autocovariance.}
#' }
#'
#' @param x A decomposition returned by [fif()], a set of them (each
#'   tested on its own; those of one length and model share their null),
#'   or a joint decomposition (each channel tested).
#' @param noise The noise model: `"white"`, `"red"` or `"fgn"` (see Noise
#'   models).
#' @param level The confidence level: an IMF is significant when its
#'   p-value is at most `1 - level`.
#' @param surrogates The number of noise records that make the null, a
#'   whole number >= 20; for white noise, 0 reads the analytic band
#'   instead (see The analytic band).
#' @param ar1 For `noise = "red"`, the AR(1) coefficient; fitted to the
#'   signal when `NULL`.
#' @param hurst For `noise = "fgn"`, the Hurst exponent, between 0 and 1;
#'   estimated from the decomposition when `NULL`.
#' @param cache Whether to reuse the surrogates kept for this length, model
#'   and controls, and keep the new ones.
#' @param progress Whether to report the surrogates decomposed through the
#'   progressr package, as for a set (see [fif_set]).
#' @param threads The most threads for the surrogates, as in [fif()].
#' @param ... Not used: an argument given here is an error.
#' @return An object of class `"fif_significance"`: a list with
#'   \describe{
#'     \item{imfs}{a data frame with one row per IMF: `component`,
#'       `period` (its mean period, in units of time as in
#'       [summary.fif()]), `energy` (its mean square), `expected` (the
#'       noise's energy at that period), `lower` and `upper` (the noise's
#'       band: its quantiles `1 - level` and `level`), `p_value` and
#'       `significant`, and `compared` (`"IMF number"` or `"nearest
#'       periods"`, see above); an IMF that never changes sign has no
#'       period and no p-value, and is not significant;}
#'     \item{band}{the noise's expected energy and band at the median
#'       period of each IMF number of the surrogates, for drawing;}
#'     \item{null}{the surrogates' IMFs, `period` and `energy` in the
#'       signal's units;}
#'     \item{noise}{the model: `model`, `parameter` (the AR(1) coefficient
#'       or the Hurst exponent, `NA` for white noise) and `fitted`;}
#'     \item{level, surrogates, reused}{the level, the surrogates the null
#'       was drawn from and how many of them came from the session's cache;}
#'     \item{method}{how the band was found: `"surrogates"` or
#'       `"analytic"` (white noise with `surrogates = 0`);}
#'     \item{samples, variance, unit}{the record's length, the variance of
#'       the sum of its IMFs, and its samples per unit of time.}
#'   }
#'   For a set, a list of class `"fif_significance_set"` of them, named
#'   after the signals; for a joint decomposition, the same, one per
#'   channel.  Read it with [print()][print.fif_significance()],
#'   [plot()][plot.fif_significance()] and `autoplot()`; [denoise()] keeps
#'   the significant IMFs.
#' @references Wu, Z. and Huang, N. E. (2004).  A study of the
#'   characteristics of white noise using the empirical mode decomposition
#'   method.  *Proceedings of the Royal Society of London A* 460,
#'   1597--1611.
#' @seealso [denoise()], [fif()]
#' @examples
#' # A tone of period 40 buried in white noise.
#' set.seed(1)
#' x <- sin(2 * pi * (1:2048) / 40) + rnorm(2048, sd = 2)
#' s <- significance(fif(x), surrogates = 50)
#' s
#' plot(s)
#'
#' # Monthly temperatures at Nottingham, against red noise.
#' significance(fif(datasets::nottem), noise = "red", surrogates = 50)
#' @export
significance <- function(x, ...) UseMethod("significance")

#' @rdname significance
#' @export
significance.default <- function(x, ...) {
  stop("significance() tests the IMFs of a decomposition returned by fif(), ",
       "not ", describe_class(x), ".", call. = FALSE)
}

#' @rdname significance
#' @export
significance.fif <- function(x, noise = c("white", "red", "fgn"), level = 0.95,
                             surrogates = 500L, ar1 = NULL, hurst = NULL,
                             cache = TRUE, progress = interactive(),
                             threads = NULL, ...) {
  check_dots_empty(...)
  test_channels(list(x), x$controls, noise, level, surrogates, ar1, hurst, cache,
                progress, threads)[[1L]]
}

# The significance() of each of `channels`, decompositions ("fif") of one
# length made with the recorded `controls`: one signal's, or the channels
# of a joint decomposition, whose surrogates are decomposed jointly, each
# channel drawn from its own model.
test_channels <- function(channels, controls, noise, level, surrogates, ar1, hurst,
                          cache, progress, threads) {
  noise <- checked_noise(noise)
  check_level(level)
  surrogates <- checked_surrogates(surrogates, noise)
  checked_flag(cache, "cache")
  checked_flag(progress, "progress")
  variances <- vapply(channels, function(d) {
    if (imf_count(d) > 0L) centred_variance(rowSums(plain_imfs(d))) else 0
  }, 1)
  if (!all(variances > 0)) {
    stop(if (length(channels) > 1L) {
      paste0("channel \"", names(channels)[!(variances > 0)][1L], "\" of `x`")
    } else "`x`", " has no IMFs to test: nothing in it oscillates.", call. = FALSE)
  }
  models <- lapply(channels, function(d) {
    noise_model(noise, rowSums(plain_imfs(d)), d, ar1, hurst)
  })
  null <- if (surrogates > 0L) {
    null_distribution(sample_count(channels[[1L]]), models, controls, surrogates, cache,
                      progress, threads)
  }
  Map(function(d, model, variance, channel) {
    imfs <- plain_imfs(d)
    observed <- imf_points(imfs)
    statistic <- if (model$fitted) fitted_statistic(model$model, imfs, observed) else NA_real_
    new_significance(d, observed, statistic, if (!is.null(null)) channel_null(null, channel),
                     model, level, variance)
  }, channels, models, variances, seq_along(channels))
}

check_level <- function(level) {
  check_argument(is_finite_number(level) && level > 0 && level < 1, "level",
                 "a single number between 0 and 1 (excluded)")
}

# The number of surrogates: at least 20, or 0 for white noise's analytic
# band.
checked_surrogates <- function(surrogates, noise) {
  if (identical(noise, "white") && is_finite_number(surrogates) && surrogates == 0) {
    return(0L)
  }
  if (is_finite_number(surrogates) && surrogates == 0) {
    stop("`surrogates = 0` reads white noise's analytic band; the ", noise,
         " model has none: give 20 surrogates or more.", call. = FALSE)
  }
  checked_count(surrogates, "surrogates", lower = 20L)
}

checked_noise <- function(noise) {
  match_choice(noise, noise_models, function() {
    control_error("noise", paste("one of", quoted_choices(noise_models, ", ")), noise)
  })
}

# The result of significance() for the decomposition x, whose IMFs are at
# `observed` (imf_points()), from the null drawn for the noise `model`
# (NULL for white noise's analytic band); `statistic`, the value a fitted
# model was fitted from (NA otherwise).
new_significance <- function(x, observed, statistic, null, model, level, variance) {
  unit <- samples_per_unit(x)
  n <- sample_count(x)
  in_units <- function(log_energy) variance * exp(log_energy)
  if (is.null(null)) {
    reading <- analytic_reading(observed$log_period, observed$log_energy, n, level)
    grid <- seq(log(analytic_periods(n)[1L]), log(analytic_periods(n)[2L]), length.out = 30L)
    band <- cbind(log_period = grid, analytic_reading(grid, NA_real_, n, level))
    null <- list(points = data.frame(log_period = numeric(), log_energy = numeric()),
                 surrogates = 0L, reused = 0L)
  } else {
    reading <- null_reading_by_imf(null$points, observed, statistic, level, null$surrogates)
    band <- band_by_imf(null$points, statistic, level)
  }
  finite <- null$points[is.finite(null$points$log_period), ]
  structure(list(
    imfs = data.frame(component = imf_labels(x),
                      period = exp(observed$log_period) / unit,
                      energy = in_units(observed$log_energy),
                      expected = in_units(reading$expected),
                      lower = in_units(reading$lower),
                      upper = in_units(reading$upper),
                      p_value = reading$p_value,
                      significant = !is.na(reading$p_value) &
                        reading$p_value <= 1 - level,
                      compared = reading$compared,
                      stringsAsFactors = FALSE),
    band = data.frame(period = exp(band$log_period) / unit, expected = in_units(band$expected),
                      lower = in_units(band$lower), upper = in_units(band$upper)),
    null = data.frame(period = exp(finite$log_period) / unit,
                      energy = in_units(finite$log_energy)),
    noise = model, level = level, surrogates = null$surrogates,
    reused = null$reused, method = if (null$surrogates > 0L) "surrogates" else "analytic",
    samples = n,
    variance = variance, unit = unit),
    class = "fif_significance")
}

#' @rdname significance
#' @export
significance.fif_set <- function(x, ...) {
  new_member_set(lapply(unclass(x), significance, ...), "fif_significance_set",
                 "fif_significance")
}

#' @rdname significance
#' @export
significance.fif2d <- function(x, ...) {
  stop("significance() tests the IMFs of a signal against noise of the same ",
       "length; an image's IMFs (fif2d()) have no noise model here. Test ",
       "rows or columns as signals: significance(fif(t(image))), say.",
       call. = FALSE)
}

#' @rdname significance
#' @export
significance.fif_joint <- function(x, noise = c("white", "red", "fgn"), level = 0.95,
                                   surrogates = 500L, ar1 = NULL, hurst = NULL,
                                   cache = TRUE, progress = interactive(),
                                   threads = NULL, ...) {
  check_dots_empty(...)
  new_member_set(test_channels(unclass(channel_set(x)), x$controls, noise, level,
                               surrogates, ar1, hurst, cache, progress, threads),
                 "fif_significance_set", "fif_significance")
}
