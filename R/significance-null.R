# The null distribution of significance(): the mean periods and energies
# of the IMFs of noise records (surrogates) decomposed as a set with the
# signal's controls, kept for the session, and read locally in the plane
# of log period and log energy.

# The surrogates' IMFs, one entry per length, noise model and controls.
null_cache <- new.env(parent = emptyenv())

# The most samples of surrogates decomposed at once: a set of them holds
# its IMFs in memory (some ten times its samples) until they are reduced
# to periods and energies.
surrogate_chunk_samples <- 2^21

# The null for records of n samples of the noise `models` (one per channel)
# decomposed with the recorded `controls`: a list of `points`
# (imf_points() of every channel of every surrogate, with its number in
# `surrogate` and `channel`), `surrogates` (how many) and `reused` (how
# many of them came from the session's cache).  At least `count`
# surrogates: those held for the same length, models and controls are
# reused, and only the missing ones decomposed.
null_distribution <- function(n, models, controls, count, cache, progress, threads) {
  key <- null_key(n, models, controls)
  held <- if (cache) null_cache[[key]]
  have <- if (is.null(held)) 0L else held$surrogates
  if (have < count) {
    fresh <- surrogate_points(n, models, controls, count - have, progress, threads)
    fresh$surrogate <- fresh$surrogate + have
    held <- list(points = rbind(held$points, fresh), surrogates = count)
    if (cache) assign(key, held, envir = null_cache)
  }
  c(held, reused = have)
}

# The null of one channel of null_distribution()'s.
channel_null <- function(null, channel) {
  null$points <- null$points[null$points$channel == channel, ]
  null
}

# What makes two nulls the same: the length, the models and their
# parameters, and every control that shapes a decomposition (not the
# threads, which change no bit of it).
null_key <- function(n, models, controls) {
  controls$threads <- NULL
  paste(n, paste(vapply(models, function(m) {
    paste(m$model, format(m$parameter, digits = 17L))
  }, ""), collapse = "|"),
  paste(names(controls), vapply(controls, format, "", digits = 17L),
        sep = "=", collapse = ","))
}

# The imf_points() of `count` fresh surrogates of n samples, decomposed
# in chunks through the path of sets of signals, or of records for
# several channels (so with its threads, its future plan, its progress
# and its interrupt).
surrogate_points <- function(n, models, controls, count, progress, threads) {
  controls <- surrogate_controls(controls, progress, threads)
  per_chunk <- max(1L, surrogate_chunk_samples %/% (n * length(models)))
  chunks <- split(seq_len(count), ceiling(seq_len(count) / per_chunk))
  do.call(rbind, lapply(chunks, function(numbers) {
    decompositions <- decomposed_surrogates(n, models, controls, numbers)
    do.call(rbind, Map(surrogate_imf_points, unclass(decompositions), numbers,
                       MoreArgs = list(models = models)))
  }))
}

# The surrogates numbered `numbers`, drawn and decomposed: a set of
# signals for one channel, a set of records decomposed jointly for more.
decomposed_surrogates <- function(n, models, controls, numbers) {
  channels <- lapply(models, noise_records, n = n, count = length(numbers))
  names <- paste0("surrogate", numbers)
  if (length(models) == 1L) {
    records <- channels[[1L]]
    colnames(records) <- names
    return(decompose_set(records, controls, "error"))
  }
  records <- lapply(seq_along(numbers), function(i) {
    vapply(channels, function(m) m[, i], numeric(n))
  })
  decompose_joint_set(stats::setNames(records, names), controls, "error")
}

# The imf_points() of each channel of the decomposition d of surrogate
# `number` (one channel for a signal's), each with the fitted_statistic()
# of its channel's model.
surrogate_imf_points <- function(d, number, models) {
  imfs <- plain_imfs(d)
  channels <- if (length(dim(imfs)) == 2L) list(imfs) else {
    lapply(seq_len(dim(imfs)[3L]), function(j) matrix(imfs[, , j], nrow = dim(imfs)[1L]))
  }
  points <- Map(function(channel, model) {
    p <- imf_points(channel)
    p$statistic <- rep(fitted_statistic(model$model, channel, p), nrow(p))
    p
  }, channels, models)
  cbind(surrogate = number, channel = rep(seq_along(points), vapply(points, nrow, 1L)),
        do.call(rbind, points))
}

# The checked controls of a set from those a decomposition recorded, as
# fif() checks them.
surrogate_controls <- function(recorded, progress, threads) {
  controls <- decomposition_controls(recorded$max_imfs, recorded$tolerance,
                                     recorded$max_iterations, recorded$mask_factor,
                                     recorded$growth_factor, recorded$engine,
                                     progress)
  controls$boundary <- recorded$boundary
  controls$mask_placement <- recorded$mask_placement
  controls["threads"] <- list(requested_threads(threads))
  controls
}

# The fewest surrogates' IMFs of a number that an IMF of that number is
# read against; with fewer (the signal has more IMFs than most
# surrogates), it is read against the nearest periods.
fewest_of_a_number <- 20L

# The null read for each IMF at `observed` (imf_points()) against the
# surrogates' IMFs of the same number: a straight line of their log
# energies on their log periods (and on `statistic`, the value the model
# was fitted from, when it is not NA: each surrogate's IMFs beside its own
# value of it), the quantiles of their distances from it for the band, and
# the share of them at least as far above it as the IMF, counting itself,
# for the p-value.  Noise IMFs of one number make a population of their own
# (a band of the filter bank), which the signal's IMF of that number
# belongs to under the null whatever the periods of its neighbours; one
# outside its number's range of periods, or of a number few surrogates
# reach, is read against the nearest periods (null_reading()).  A data
# frame as null_reading()'s, with `compared`: "IMF number" or "nearest
# periods".
null_reading_by_imf <- function(points, observed, statistic, level, surrogates) {
  points <- points[is.finite(points$log_period), ]
  rows <- lapply(seq_len(nrow(observed)), function(i) {
    u <- observed$log_period[i]
    if (!is.finite(u)) return(data.frame(expected = NA_real_, lower = NA_real_,
                                         upper = NA_real_, p_value = NA_real_,
                                         compared = NA_character_))
    same <- points[points$imf == observed$imf[i], ]
    inside <- nrow(same) >= fewest_of_a_number && u >= min(same$log_period) &&
      u <= max(same$log_period)
    if (!inside) {
      return(cbind(null_reading(points, u, observed$log_energy[i], level, surrogates),
                   compared = "nearest periods"))
    }
    fit <- number_fit(same, statistic)
    cbind(fit_reading(fit, u, statistic, observed$log_energy[i], level),
          compared = "IMF number")
  })
  do.call(rbind, rows)
}

# The band by IMF number for drawing: for each number that enough
# surrogates reach, the reading of number_fit() at the median of its
# periods.
band_by_imf <- function(points, statistic, level) {
  points <- points[is.finite(points$log_period), ]
  numbers <- sort(unique(points$imf))
  numbers <- numbers[vapply(numbers, function(k) sum(points$imf == k), 1L) >= fewest_of_a_number]
  rows <- lapply(numbers, function(k) {
    same <- points[points$imf == k, ]
    u <- stats::median(same$log_period)
    cbind(log_period = u, fit_reading(number_fit(same, statistic), u, statistic, NA, level))
  })
  do.call(rbind, rows)
}

# The least-squares line of the log energies of `same` (null points of one
# IMF number) on their log periods, and on their statistic unless
# `statistic` is NA: its coefficients and residuals.
number_fit <- function(same, statistic) {
  design <- cbind(1, same$log_period)
  if (!is.na(statistic)) design <- cbind(design, same$statistic)
  fit <- stats::lm.fit(design, same$log_energy)
  coefficients <- fit$coefficients
  coefficients[is.na(coefficients)] <- 0
  list(coefficients = coefficients, residuals = fit$residuals)
}

# number_fit()'s reading at log period u (and `statistic`): the expected
# log energy, its band at `level` and, unless log_energy is NA, the p-value.
fit_reading <- function(fit, u, statistic, log_energy, level) {
  at <- c(1, u, if (!is.na(statistic)) statistic)
  expected <- sum(fit$coefficients * at)
  limits <- stats::quantile(fit$residuals, c(1 - level, level), names = FALSE)
  p <- if (is.na(log_energy)) NA_real_ else
    (1 + sum(fit$residuals >= log_energy - expected)) / (length(fit$residuals) + 1)
  data.frame(expected = expected, lower = expected + limits[1L],
             upper = expected + limits[2L], p_value = p)
}

# The null read at the log periods `log_period`: for each, the `neighbours`
# null points of the nearest log periods, a straight line fitted through
# their log energies, and the quantiles of their distances from it.  A data
# frame of the expected log energy (the line's), the lower and upper
# limits at `level` (quantiles 1 - level and level), and, for each log
# energy of `log_energy` that is not NA, its p-value: the share of the
# neighbours at least as far above their line, counting itself.
null_reading <- function(points, log_period, log_energy, level, neighbours) {
  points <- points[is.finite(points$log_period), ]
  neighbours <- min(neighbours, nrow(points))
  rows <- lapply(seq_along(log_period), function(i) {
    u <- log_period[i]
    if (!is.finite(u)) return(c(NA_real_, NA_real_, NA_real_, NA_real_))
    near <- points[order(abs(points$log_period - u))[seq_len(neighbours)], ]
    line <- local_line(near$log_period, near$log_energy)
    residuals <- near$log_energy - (line[1L] + line[2L] * near$log_period)
    expected <- line[1L] + line[2L] * u
    limits <- stats::quantile(residuals, c(1 - level, level), names = FALSE)
    p <- if (is.na(log_energy[i])) NA_real_ else
      (1 + sum(residuals >= log_energy[i] - expected)) / (neighbours + 1)
    c(expected, expected + limits, p)
  })
  rows <- matrix(unlist(rows), ncol = 4L, byrow = TRUE)
  data.frame(expected = rows[, 1L], lower = rows[, 2L], upper = rows[, 3L],
             p_value = rows[, 4L])
}

# Intercept and slope of the least-squares line of y on x; flat through
# the mean when the x are all the same.
local_line <- function(x, y) {
  if (diff(range(x)) == 0) return(c(mean(y), 0))
  slope <- sum((x - mean(x)) * (y - mean(y))) / sum((x - mean(x))^2)
  c(mean(y) - slope * mean(x), slope)
}
