# The values of phase locking, and their chance level: the values that
# records with the channels' smoothed spectra but unrelated phases reach,
# decomposed jointly as the record was.

# The phase-locking value of every pair of channels of the joint
# decomposition x in every IMF: an array of channels x channels x IMFs,
# 1 on the diagonal.
locking_values <- function(x, threads) {
  phases <- lapply(unclass(hilbert(x, threads = threads)), `[[`, "phase")
  channels <- channel_names(x)
  values <- array(1, c(length(channels), length(channels), imf_count(x)),
                  list(channels, channels, imf_labels(x)))
  for (a in seq_along(channels)) {
    for (b in seq_len(a - 1L)) {
      difference <- phases[[a]] - phases[[b]]
      plv <- sqrt(colMeans(cos(difference))^2 + colMeans(sin(difference))^2)
      values[a, b, ] <- plv
      values[b, a, ] <- plv
    }
  }
  values
}

# The mean period of each IMF of the joint decomposition x, in samples:
# the median over its channels.
joint_periods <- function(x) {
  periods <- vapply(unclass(channel_set(x)), imf_periods, numeric(imf_count(x)))
  apply(matrix(periods, nrow = imf_count(x)), 1L, stats::median, na.rm = TRUE)
}

# The chance levels of the phase locking of x, an array like
# locking_values()'s: for each pair and IMF, the chance_quantile() of the
# values of `surrogates` records whose channels each have the smoothed
# spectrum of x's channel with random phases (phase_randomised()),
# decomposed jointly with x's controls (as a set of records: threads,
# future plan, progress, interrupt), each IMF of x read in the surrogate's
# IMF of the nearest mean period.
chance_levels <- function(x, periods, level, surrogates, progress, threads) {
  channels <- matrix(as.vector(x$residual) + sum_along(plain_imfs(x), imf_layout(x)$axis),
                     nrow = sample_count(x))
  records <- lapply(seq_len(surrogates), function(i) {
    apply(channels, 2L, phase_randomised)
  })
  decompositions <- decompose_joint_set(
    stats::setNames(records, paste0("surrogate", seq_len(surrogates))),
    surrogate_controls(x$controls, progress, threads), "error")
  matched <- lapply(unclass(decompositions), function(d) {
    own <- log(joint_periods(d))
    nearest <- vapply(log(periods), function(u) which.min(abs(own - u)), 1L)
    locking_values(d, threads)[, , nearest, drop = FALSE]
  })
  values <- array(unlist(matched), c(dim(matched[[1L]]), surrogates))
  chance <- apply(values, 1:3, chance_quantile, level = level)
  chance[rep(diag(ncol(channels)) == 1, length(periods))] <- NA_real_
  chance
}

# The value of the surrogates' `values` that a value must exceed for its
# p-value (the share of the surrogates and itself at least as high) to be
# at most 1 - level: the ceiling(level * (S + 1))-th smallest of S.
chance_quantile <- function(values, level) {
  rank <- ceiling(level * (length(values) + 1L))
  if (rank > length(values)) Inf else sort(values, partial = rank)[rank]
}

# The half-width, relative to the frequency, of the band over which
# phase_randomised() smooths a record's spectrum.
spectrum_smoothing <- 0.1

# v with the phases of its Fourier coefficients drawn at random and their
# moduli smoothed over a band of relative half-width spectrum_smoothing
# (the mean, and the coefficient at half the sampling rate, kept): the same
# spectrum at the resolution of that band, unrelated phases.  Smoothed, a
# line of the spectrum (a rhythm of one exact period) becomes a narrow band
# whose phase wanders over the record, so two channels that keep one phase
# difference throughout are told from channels that merely share a band.
phase_randomised <- function(v) {
  n <- length(v)
  coefficients <- stats::fft(v)
  free <- seq_len((n - 1L) %/% 2L) + 1L
  angles <- stats::runif(length(free), 0, 2 * pi)
  coefficients[free] <- sqrt(smoothed_power(Mod(coefficients[free])^2)) * exp(1i * angles)
  coefficients[n + 2L - free] <- Conj(coefficients[free])
  Re(stats::fft(coefficients, inverse = TRUE)) / n
}

# The mean of `power` (at frequencies 1, 2, ... in bins) over the bins
# within spectrum_smoothing times each bin's frequency of it.
smoothed_power <- function(power) {
  k <- seq_along(power)
  lower <- pmax(1L, ceiling(k * (1 - spectrum_smoothing)))
  upper <- pmin(length(power), floor(k * (1 + spectrum_smoothing)))
  sums <- c(0, cumsum(power))
  (sums[upper + 1L] - sums[lower]) / (upper - lower + 1L)
}

# Which values of the phase locking x lie above their chance level.
above_chance <- function(x) {
  chance <- attr(x, "chance")
  !is.na(chance) & unclass(x) > chance
}
