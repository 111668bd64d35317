# Instantaneous amplitude and frequency of the IMFs, and the Hilbert
# spectrum drawn from them.

#' Instantaneous amplitude and frequency of each IMF
#'
#' The IMFs of a decomposition are oscillations whose amplitude and period
#' may drift along the signal.  `hilbert()` follows that drift sample by
#' sample: from the analytic signal of each IMF, \eqn{z(t) = c(t) + i
#' H[c](t)}{z(t) = c(t) + i H[c](t)} with \eqn{H}{H} the Hilbert transform,
#' it reads the instantaneous amplitude \eqn{|z(t)|}{|z(t)|}, the phase
#' \eqn{\arg z(t)}{arg z(t)} and the instantaneous frequency, the rate at
#' which the phase turns.  Together they give the Hilbert spectrum, drawn by
#' [plot()][plot.fif_hilbert()]: where in time and frequency the signal's
#' amplitude lies.
#'
#' The analytic signal is computed by fast Fourier transforms in the
#' package's native library: the spectrum of each IMF with its negative
#' frequencies removed and its positive ones doubled.  The phase is
#' unwrapped: from one sample to the next it turns by the smallest angle
#' that leads there, so it grows steadily (by \eqn{2\pi}{2 pi} per cycle)
#' instead of jumping back at \eqn{\pm\pi}{+-pi}, and any frequency below
#' half a cycle per sample is followed.  The frequency is the central
#' difference of the phase divided by \eqn{2\pi}{2 pi}, one-sided at the
#' first and last sample.
#'
#' The readings are sharpest where an IMF holds one oscillation at a time.
#' Where it mixes two, or its amplitude falls to nearly zero, the frequency
#' swings widely and may even turn negative for a few samples.  Like the
#' IMFs themselves, the first and last cycle of each deserve less trust.
#' The analytic signal itself is `amplitude * exp(1i * phase)`.
#'
#' @param x A decomposition returned by [fif()].
#' @param sampling_rate Samples per unit of time: frequencies are given in
#'   cycles per unit of time.  By default the frequency of a time series
#'   (e.g. 12 for a monthly series, giving cycles per year), else 1, giving
#'   cycles per sample.
#' @param threads The most threads to use, as in [fif()].
#' @param ... Not used: an argument given here is an error.
#' @return An object of class `"fif_hilbert"`: a list with
#'   \describe{
#'     \item{amplitude, phase, frequency}{matrices with one row per sample
#'       and one column per IMF (named as the IMFs): the instantaneous
#'       amplitude, the unwrapped phase in radians and the instantaneous
#'       frequency in cycles per unit of time;}
#'     \item{time}{the time of each sample: the time of a time series
#'       (whatever `sampling_rate` says of its frequencies), else the sample
#'       number (or the time from the first sample, 0, when `sampling_rate`
#'       is given);}
#'     \item{sampling_rate}{samples per unit of time;}
#'     \item{frequency_unit}{`"cycles per unit of time"` or
#'       `"cycles per sample"`.}
#'   }
#'   Read it with [print()][print.fif_hilbert()],
#'   [plot()][plot.fif_hilbert()] or
#'   [as.data.frame()][as.data.frame.fif_hilbert()].
#' @seealso [fif()], [plot.fif_hilbert()] for the Hilbert spectrum.
#' @references Huang, N. E. et al. (1998).  The empirical mode decomposition
#'   and the Hilbert spectrum for nonlinear and non-stationary time series
#'   analysis.  *Proceedings of the Royal Society of London A* 454,
#'   903--995.
#' @examples
#' # A tone whose frequency rises from 0.04 to 0.06 cycles per sample.  It
#' # is in the first IMF: the first two are enough.
#' i <- 0:999
#' chirp <- sin(2 * pi * (0.04 * i + 0.01 * i^2 / 999))
#' h <- hilbert(fif(chirp, max_imfs = 2))
#' h
#' plot(h$time, h$frequency[, "IMF1"], type = "l", ylim = c(0.03, 0.07),
#'      xlab = "sample", ylab = "cycles per sample")
#'
#' # Monthly CO2: frequencies in cycles per year.
#' hilbert(fif(datasets::co2))
#' head(as.data.frame(hilbert(fif(datasets::co2))))
#' @export
hilbert <- function(x, ...) UseMethod("hilbert")

#' @rdname hilbert
#' @export
hilbert.fif <- function(x, ..., sampling_rate = NULL, threads = NULL) {
  check_dots_empty(...)
  rate <- checked_sampling_rate(sampling_rate, x)
  imfs <- plain_imfs(x)
  check_memory(hilbert_need(nrow(imfs), ncol(imfs)), length(imfs), "hilbert()",
               fewer = "hilbert(d[1:%d])")
  # Near 1 in magnitude, so that the products of the phase steps neither
  # overflow nor underflow; the amplitudes are scaled back.
  exponent <- scale_exponent(imfs)
  tracks <- with_threads(granted_threads(requested_threads(threads)),
                         .Call(ondo_r$ondo_hilbert, times_power_of_two(imfs, -exponent)))
  tracks$amplitude <- times_power_of_two(tracks$amplitude, exponent)
  tracks <- lapply(tracks, function(m) {
    dimnames(m) <- dimnames(imfs)
    m
  })
  tracks$frequency <- tracks$frequency * rate
  new_fif_hilbert(tracks, hilbert_times(x, sampling_rate), rate,
                  per_sample = is.null(sampling_rate) && !stats::is.ts(time_base(x)))
}

# The units of the frequencies of a "fif_hilbert", as it shows them.
frequency_units <- c(sample = "cycles per sample", time = "cycles per unit of time")

# The "fif_hilbert" object of the instantaneous `tracks` (amplitude, phase
# and frequency, one column per IMF) at the times `time`, `sampling_rate`
# samples per unit of time; its frequencies in cycles per sample when
# `per_sample`, else per unit of time.
new_fif_hilbert <- function(tracks, time, sampling_rate, per_sample) {
  validate_fif_hilbert(structure(
    c(tracks,
      list(time = time, sampling_rate = sampling_rate,
           frequency_unit = frequency_units[[if (per_sample) "sample" else "time"]])),
    class = "fif_hilbert"))
}

# x when its tracks agree with each other and with its times, else an error
# saying what does not.
validate_fif_hilbert <- function(x) {
  validated(x, hilbert_problem(x), "Hilbert transform")
}

hilbert_problem <- function(x) {
  dims <- dim(x$amplitude)
  if (!identical(dim(x$phase), dims) || !identical(dim(x$frequency), dims)) {
    "`amplitude`, `phase` and `frequency` must have one shape"
  } else if (length(x$time) != dims[1L]) {
    "`time` must have one value per sample"
  } else if (!(is_finite_number(x$sampling_rate) && x$sampling_rate > 0)) {
    "`sampling_rate` must be one positive number"
  } else if (!(x$frequency_unit %in% frequency_units)) {
    "`frequency_unit` must name a unit of frequency"
  }
}

# Whether the frequencies of Hilbert transform h are in cycles per sample.
in_cycles_per_sample <- function(h) h$frequency_unit == frequency_units[["sample"]]

# Samples per unit of time: sampling_rate when given (checked), else the
# decomposition's (a time series' frequency, or 1).
checked_sampling_rate <- function(sampling_rate, x) {
  if (is.null(sampling_rate)) return(samples_per_unit(x))
  check_argument(is_finite_number(sampling_rate) && sampling_rate > 0, "sampling_rate",
                 "one positive number (samples per unit of time), or NULL")
  as.double(sampling_rate)
}

# The time of each sample for hilbert(): a time series or a zoo series keeps
# its own (sample_times()); a vector's samples are numbered, or counted from 0 at
# sampling_rate when that is given.
hilbert_times <- function(x, sampling_rate) {
  if (is.null(sampling_rate) || has_times(x)) return(sample_times(x))
  (seq_len(sample_count(x)) - 1) / sampling_rate
}

#' @rdname print.fif_hilbert
#' @export
as.data.frame.fif_hilbert <- function(x, row.names = NULL, optional = FALSE, ...) {
  check_dots_empty(..., ignored = "stringsAsFactors")
  components <- imf_labels(x)
  n <- length(x$time)
  data.frame(component = factor(rep(components, each = n), levels = components),
             time = rep(x$time, length(components)),
             amplitude = as.vector(x$amplitude),
             phase = as.vector(x$phase),
             frequency = as.vector(x$frequency),
             row.names = row.names)
}

#' Print the instantaneous frequencies and amplitudes of a decomposition
#'
#' `print()` describes each IMF by its median instantaneous frequency, the
#' range of its frequency over the middle 80% of its samples (the 10% and
#' 90% quantiles), the period of its median frequency and its mean
#' instantaneous amplitude.  `as.data.frame()` gives every value in long
#' form, one row per IMF and sample.
#'
#' @param x The result of [hilbert()].
#' @param digits Significant digits of the numbers printed.
#' @param row.names,optional Passed to [data.frame()] (`optional` is
#'   ignored).
#' @param ... Not used: an argument given here is an error.
#' @return `print()`: `x`, invisibly.  `as.data.frame()`: a data frame with
#'   the columns `component` (a factor of the IMF names, in their order),
#'   `time`, `amplitude`, `phase` (radians, unwrapped) and `frequency`, with
#'   the IMFs one after another.
#' @seealso [hilbert()], [plot.fif_hilbert()]
#' @examples
#' h <- hilbert(fif(datasets::co2))
#' h
#' d <- as.data.frame(h)
#' # The annual cycle's frequency over the years, in cycles per year.
#' annual <- d[d$component == "IMF2", ]
#' plot(annual$time, annual$frequency, type = "l", ylim = c(0.5, 1.5))
#' @export
print.fif_hilbert <- function(x, digits = 3L, ...) {
  check_dots_empty(...)
  n <- length(x$time)
  k <- imf_count(x)
  cat("Instantaneous frequency and amplitude of", k,
      if (k == 1L) "IMF\n" else "IMFs\n")
  cat(sprintf("  %d samples; frequencies in %s\n", n, frequency_unit_text(x)))
  if (k == 0L) return(invisible(x))
  ranges <- apply(x$frequency, 2L, stats::quantile, probs = c(0.5, 0.1, 0.9),
                  names = FALSE)
  cells <- cbind(
    component = colnames(x$amplitude),
    frequency = format_significant(ranges[1L, ], digits),
    "10% - 90%" = paste(format_significant(ranges[2L, ], digits),
                        format_significant(ranges[3L, ], digits), sep = " - "),
    period = format_significant(ifelse(ranges[1L, ] > 0, 1 / ranges[1L, ], NA),
                                digits),
    amplitude = format_significant(colMeans(x$amplitude), digits))
  print_table(cells)
  invisible(x)
}

# The unit of h's frequencies as a print says it, with the samples per
# unit of time where they are not cycles per sample.
frequency_unit_text <- function(h) {
  if (in_cycles_per_sample(h)) return(h$frequency_unit)
  sprintf("%s (%s sample%s per unit)", h$frequency_unit, format(h$sampling_rate),
          if (h$sampling_rate == 1) "" else "s")
}
