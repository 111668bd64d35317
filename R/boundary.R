# Treatments of a signal's ends.  The filtering reads the samples as one
# period of a periodic signal, so the step from the last sample back to the
# first is part of what it decomposes.  Each treatment prepares the signal
# handed to the decomposition (a trend taken out, or the record extended
# past both ends so that its periodic continuation is smooth) and undoes
# that on the result: the IMFs are cut back to the record and what was
# taken out goes back into the residual, so the parts still add up to x.

# The treatments, the default first.
boundary_treatments <- c("predict", "periodic", "ends", "linear", "quadratic",
                         "mirror", "mirror_taper", "odd", "odd_taper")

# The treatment named by `boundary`, or an error listing the choices.
checked_boundary <- function(boundary) {
  match_choice(boundary, boundary_treatments, function() {
    argument_error("boundary", paste("one of", quoted_choices(boundary_treatments, ", ")))
  })
}

# The signal to decompose for the treatment `boundary`, with what undoing
# it needs: the record's window in that signal, c(first, length), the
# samples of x and the trend taken out.
boundary_prepare <- function(x, boundary) {
  samples <- as.vector(x)
  n <- length(samples)
  trend <- switch(boundary,
    periodic = , mirror = , mirror_taper = NULL,
    ends = , odd = , odd_taper = , predict = line_through_ends(samples),
    linear = polynomial_fit(samples, 1L),
    quadratic = polynomial_fit(samples, 2L)
  )
  detrended <- if (is.null(trend)) samples else zap_rounding(samples - trend, samples)
  extended <- switch(boundary,
    mirror = reflect_ends(detrended, odd = FALSE, taper = FALSE),
    mirror_taper = reflect_ends(detrended, odd = FALSE, taper = TRUE),
    odd = reflect_ends(detrended, odd = TRUE, taper = FALSE),
    odd_taper = reflect_ends(detrended, odd = TRUE, taper = TRUE),
    predict = predict_ends(detrended),
    list(signal = detrended, first = 1L)
  )
  list(signal = extended$signal, window = c(extended$first, n),
       samples = samples, trend = trend)
}

# The native decomposition of the prepared signal, already cut to the
# record's window (one column of `imfs` per IMF), brought back to the
# record of x.  The decomposition of an extended signal goes on while the
# extended signal has oscillations left, some of which may lie outside the
# record; the native routine has left out the IMFs from the first whose
# remainder has 3 extrema or fewer on the record, where the decomposition
# of the record alone would have stopped.  Unless nothing was done, the
# residual is x less the IMFs: the trend taken out, and what the IMFs left
# of the record.
boundary_undo <- function(raw, prepared) {
  extended <- length(prepared$signal) != length(prepared$samples)
  if (!is.null(prepared$trend) || extended) {
    raw$residual <- .Call(ondo_r$ondo_record_residual,
                          as.double(prepared$samples), raw$imfs)
  }
  raw
}

# What is left after a trend is taken out, or all zeros when that is all
# at the level of the rounding of the samples: a signal that is all trend
# leaves nothing to decompose rather than rounding noise.
zap_rounding <- function(left, samples) {
  if (largest_magnitude(left) <= 64 * .Machine$double.eps * largest_magnitude(samples)) {
    left[] <- 0
  }
  left
}

# max(abs(v)) for finite v, without a copy or a vector of the magnitudes.
largest_magnitude <- function(v) max(-min(v), max(v))

# The straight line through the first and the last sample.
line_through_ends <- function(samples) {
  n <- length(samples)
  samples[1L] + (samples[n] - samples[1L]) * (seq_len(n) - 1) / (n - 1)
}

# The least-squares polynomial of the given degree in the sample number.
polynomial_fit <- function(samples, degree) {
  n <- length(samples)
  if (n <= degree) return(samples)
  position <- (seq_len(n) - (n + 1) / 2) / n
  stats::lm.fit(outer(position, 0:degree, `^`), samples)$fitted.values
}

# The samples with a reflection of themselves added before the first and
# after the last, about the end samples themselves (which are not
# repeated): an even reflection (mirror) or an odd one, through the end
# sample's value, which continues the slope as well.  Together the two
# reflections hold n - 2 samples, so the extended signal (2n - 2 samples) is
# exactly one period of the symmetric continuation of the record: its
# periodic repetition has no jump.  With `taper`, each reflection fades
# under a half cosine towards the level it is reflected about (the end
# sample for an odd reflection, the record's mean for an even one), so
# what lies far from the record weighs little.
reflect_ends <- function(samples, odd, taper) {
  n <- length(samples)
  before <- (n - 2L) %/% 2L
  after <- n - 2L - before
  left <- rev(samples[seq_len(before) + 1L])
  right <- rev(samples[n - after - 1L + seq_len(after)])
  left_level <- if (odd) samples[1L] else mean(samples)
  right_level <- if (odd) samples[n] else mean(samples)
  if (odd) {
    left <- 2 * samples[1L] - left
    right <- 2 * samples[n] - right
  }
  if (taper) {
    left <- left_level + rev(fade(before)) * (left - left_level)
    right <- right_level + fade(after) * (right - right_level)
  }
  list(signal = c(left, samples, right), first = before + 1L)
}

# The samples (both ends at 0) continued past each end by linear
# prediction from an autoregressive model fitted by Burg's method, which
# carries on the oscillations the record ends with, forwards after the last
# sample and backwards before the first.  Together the continuations hold
# about n samples, as in reflect_ends(), rounded up to a length that fast
# Fourier transforms handle fast (see fast_length()); each fades under a
# half cosine to 0, where they meet in the periodic repetition.
predict_ends <- function(samples) {
  n <- length(samples)
  added <- if (n > 2L) as.integer(fast_length(2 * n - 2) - n) else 0L
  before <- added %/% 2L
  after <- added - before
  if (before < 1L || stats::var(samples) == 0) {
    return(reflect_ends(samples, odd = TRUE, taper = TRUE))
  }
  model <- prediction_model(samples, min(n %/% 4L, 40L))
  # The model run on with no new innovations, backwards from the first
  # samples and forwards from the last (the values it starts from, the most
  # recent first).
  order <- seq_len(model$order)
  ahead <- .Call(ondo_r$ondo_ar_forecast, model$ar,
                 list(samples[order], samples[n + 1L - order]),
                 c(before, after))
  left <- rev(ahead[[1L]] * fade(before))
  right <- ahead[[2L]] * fade(after)
  list(signal = c(left, samples, right), first = before + 1L)
}

# An autoregressive model of the samples by Burg's method, list(order, ar),
# of the order Akaike's criterion picks, or of the lowest order that
# already predicts the samples one step ahead to 1e-10 of their mean
# square.  A signal made of a few tones is predicted exactly by a low
# order; the higher orders the criterion would go on to, fitted to rounding
# noise, are ill-conditioned, and their forecasts would change with the
# last bits of the samples.  The models of every order come from one run of
# Burg's recursion.
prediction_model <- function(samples, order_max) {
  fits <- .Call(ondo_r$ondo_burg, samples, order_max)
  orders <- seq_along(fits$variance) - 1L
  # Akaike's criterion: n log(innovations variance) + 2 order.
  order <- orders[which.min(length(samples) * log(fits$variance) + 2 * orders)]
  enough <- orders[fits$variance / fits$variance[1L] <= 1e-10]
  if (length(enough) > 0L && enough[1L] < order) order <- max(1L, enough[1L])
  list(order = order, ar = fits$coefficients[order, ][seq_len(order)])
}

# The smallest even product of powers of 2, 3, 5 and 7, with at most four
# factors 7, that is at least m.  Transforms of such lengths take about the
# same time per sample; an odd length, or one with five factors 7 or more,
# can take two to four times as long (bench/README.md), and one with a
# large prime factor longer still.
fast_length <- function(m) {
  powers <- function(p) p^(0:(ceiling(log(m, p)) + 1))
  products <- 2 * outer(outer(powers(2), powers(3)), outer(powers(5), 7^(0:4)))
  min(products[products >= m])
}

# Weights of a half cosine falling from next to 1 at the record's edge to
# next to 0 at the far end of a reflection of m samples.
fade <- function(m) {
  0.5 * (1 + cos(pi * seq_len(m) / (m + 1)))
}
