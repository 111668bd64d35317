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

# The null for records of n samples of the noise `model` decomposed with
# the recorded `controls`: a list of `points` (imf_points() of every
# surrogate, with its number in `surrogate`), `surrogates` (how many) and
# `reused` (how many of them came from the session's cache).  At least
# `count` surrogates: those held for the same length, model and controls
# are reused, and only the missing ones decomposed.
null_distribution <- function(n, model, controls, count, cache, progress, threads) {
  key <- null_key(n, model, controls)
  held <- if (cache) null_cache[[key]]
  have <- if (is.null(held)) 0L else held$surrogates
  if (have < count) {
    fresh <- surrogate_points(n, model, controls, count - have, progress, threads)
    fresh$surrogate <- fresh$surrogate + have
    held <- list(points = rbind(held$points, fresh), surrogates = count)
    if (cache) assign(key, held, envir = null_cache)
  }
  c(held, reused = have)
}

# What makes two nulls the same: the length, the model and its parameter,
# and every control that shapes a decomposition (not the threads, which
# change no bit of it).
null_key <- function(n, model, controls) {
  controls$threads <- NULL
  paste(n, model$model, format(model$parameter, digits = 17L),
        paste(names(controls), vapply(controls, format, "", digits = 17L),
              sep = "=", collapse = ","))
}

# The imf_points() of `count` fresh surrogates of n samples, decomposed
# in chunks through the path of sets of signals (so with its threads, its
# future plan, its progress and its interrupt).
surrogate_points <- function(n, model, controls, count, progress, threads) {
  controls <- surrogate_controls(controls, progress, threads)
  per_chunk <- max(1L, surrogate_chunk_samples %/% n)
  chunks <- split(seq_len(count), ceiling(seq_len(count) / per_chunk))
  do.call(rbind, lapply(chunks, function(numbers) {
    records <- noise_records(model, n, length(numbers))
    colnames(records) <- paste0("surrogate", numbers)
    decompositions <- decompose_set(records, controls, "error")
    do.call(rbind, Map(function(d, number) {
      cbind(surrogate = number, imf_points(plain_imfs(d)))
    }, unclass(decompositions), numbers))
  }))
}

# The checked controls of a set from those a decomposition recorded, as
# fif() checks them.
surrogate_controls <- function(recorded, progress, threads) {
  controls <- decomposition_controls(recorded$max_imfs, recorded$tolerance,
                                     recorded$max_iterations, recorded$mask_factor,
                                     recorded$growth_factor, recorded$engine,
                                     progress)
  controls$boundary <- recorded$boundary
  controls["threads"] <- list(requested_threads(threads))
  controls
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
