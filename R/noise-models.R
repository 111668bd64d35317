# The noise models that significance() tests IMFs against: each is fitted
# to a record (or given), described by a short list, and draws records of
# a given length.  Only the shape of the spectrum matters: the test reads
# every energy relative to the variance of the record it belongs to.

noise_models <- c("white", "red", "fgn")

# The model `noise` for the detrended signal `x` (the sum of its IMFs): a
# list of `model` and `parameter` (NA for white noise; the AR(1)
# coefficient for red noise; the Hurst exponent for fractional Gaussian
# noise), the parameter fitted from x and `d` unless given.
noise_model <- function(noise, x, d, ar1, hurst) {
  switch(noise,
    white = list(model = "white", parameter = NA_real_, fitted = FALSE),
    red = if (is.null(ar1)) {
      list(model = "red", parameter = fitted_ar1(x), fitted = TRUE)
    } else {
      check_argument(is_finite_number(ar1) && abs(ar1) < 1, "ar1",
                     "a single number between -1 and 1 (excluded)")
      list(model = "red", parameter = as.double(ar1), fitted = FALSE)
    },
    fgn = if (is.null(hurst)) {
      list(model = "fgn", parameter = filter_bank_hurst(d), fitted = TRUE)
    } else {
      check_argument(is_finite_number(hurst) && hurst > 0 && hurst < 1, "hurst",
                     "a single number between 0 and 1 (excluded)")
      list(model = "fgn", parameter = as.double(hurst), fitted = FALSE)
    })
}

# The lag-one autocorrelation of x (the Yule-Walker estimate of an AR(1)
# coefficient), rounded so that records of similar redness share one null:
# to two significant digits of 1 - coefficient when it is positive (finer
# the closer it is to 1, where the spectrum is most sensitive to it), to two
# decimals otherwise.
fitted_ar1 <- function(x) {
  coefficient <- lag_one_correlation(x)
  if (is.na(coefficient)) stop("a constant signal has no noise model to fit.", call. = FALSE)
  coefficient <- if (coefficient > 0) 1 - signif(1 - coefficient, 2) else round(coefficient, 2)
  min(max(coefficient, -0.99), 0.999)
}

# The lag-one autocorrelation of x, unrounded; NA for a constant x.
lag_one_correlation <- function(x) {
  centred <- x - mean(x)
  squares <- sum(centred^2)
  if (squares == 0) return(NA_real_)
  sum(centred[-1L] * centred[-length(centred)]) / squares
}

# The Hurst exponent of fractional Gaussian noise whose IMFs have the
# energies of d's (see bank_hurst()), rounded to two decimals (the
# estimate's spread at 4,096 samples is some 0.04).
filter_bank_hurst <- function(d) {
  points <- imf_points(plain_imfs(d))
  hurst <- bank_hurst(points)
  if (is.na(hurst)) {
    stop("the Hurst exponent is read from the slope of the IMFs' energies over ",
         "their periods, which needs at least 4 IMFs with a period; this ",
         "decomposition has ", sum(is.finite(points$log_period)), ". Give it: hurst = 0.7, say.",
         call. = FALSE)
  }
  min(max(round(hurst, 2), 0.01), 0.99)
}

# The Hurst exponent read from IMFs at `points` (imf_points()): an IMF's
# energy falls as its mean period to the power 2H - 2, so H is one plus
# half the slope of log energy on log period.  The first IMF and the last,
# which stand off that line on noise, are left out; NA with fewer than 4
# IMFs with a period.
bank_hurst <- function(points) {
  points <- points[is.finite(points$log_period), ]
  if (nrow(points) < 4L) return(NA_real_)
  middle <- points[-c(1L, nrow(points)), ]
  1 + local_line(middle$log_period, middle$log_energy)[2L] / 2
}

# What a fitted model is fitted to, read from a record's IMFs (columns of
# `imfs`, with their imf_points() `points`), unrounded: the lag-one
# autocorrelation of their sum for the red model, the filter bank's Hurst
# exponent for fractional Gaussian noise, nothing (NA) for white noise.
# The null reads each surrogate's IMFs beside its own value of it, as the
# signal's are read beside the value the model was fitted from.
fitted_statistic <- function(model, imfs, points) {
  switch(model,
    white = NA_real_,
    red = lag_one_correlation(rowSums(imfs)),
    fgn = bank_hurst(points))
}

# `count` records of `n` samples of the noise `model`, as the columns of a
# matrix.
noise_records <- function(model, n, count) {
  switch(model$model,
    white = matrix(stats::rnorm(n * count), n),
    red = red_noise(n, count, model$parameter),
    fgn = fractional_noise(n, count, model$parameter))
}

# AR(1) records started in the stationary distribution.
red_noise <- function(n, count, coefficient) {
  innovations <- matrix(stats::rnorm(n * count), n)
  innovations[1L, ] <- innovations[1L, ] / sqrt(1 - coefficient^2)
  matrix(stats::filter(innovations, coefficient, method = "recursive"), n)
}

# Fractional Gaussian noise of Hurst exponent `hurst` by circulant
# embedding of its autocovariance (exact for 0 < H < 1): each record is the
# real part of the transform of complex Gaussian draws shaped by the
# embedding's eigenvalues.
fractional_noise <- function(n, count, hurst) {
  lags <- 0:n
  covariance <- 0.5 * (abs(lags + 1)^(2 * hurst) - 2 * lags^(2 * hurst) +
                         abs(lags - 1)^(2 * hurst))
  circulant <- c(covariance, rev(covariance[-c(1L, n + 1L)]))
  m <- length(circulant)
  shape <- sqrt(pmax(Re(stats::fft(circulant)), 0) / m)
  draws <- matrix(complex(real = stats::rnorm(m * count),
                          imaginary = stats::rnorm(m * count)), m)
  Re(stats::mvfft(shape * draws))[seq_len(n), , drop = FALSE]
}

# The log mean period (in samples) and the log energy, relative to the
# variance of their sum, of each IMF (column) of `imfs`; the period is
# infinite for an IMF that never changes sign.
imf_points <- function(imfs) {
  variance <- centred_variance(rowSums(imfs))
  periods <- apply(imfs, 2L, mean_period)
  data.frame(imf = seq_len(ncol(imfs)),
             log_period = ifelse(is.na(periods), Inf, log(periods)),
             log_energy = log(colMeans(imfs^2) / variance))
}

# The mean square of v about its mean.
centred_variance <- function(v) mean((v - mean(v))^2)
