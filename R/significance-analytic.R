# The analytic band of white noise: decomposed, white noise is a filter
# bank whose IMFs obey one law between the fastest and the slowest, read
# without surrogates.

# The law: an IMF of mean period T (in samples) of white noise of n samples
# holds an energy of about the variance of the IMFs' sum over T, spread as
# the mean of a band-limited square over the n / T cycles it holds: energy
# times period goes as a chi-square of 2 n / (bank_spread^2 T) degrees of
# freedom over their number, whose log has a standard deviation of about
# bank_spread * sqrt(T / n) (bench/significance prints both, per IMF
# number, from the surrogates).
bank_spread <- 1.45

# The periods, in samples, over which the law holds (to a few percent in
# energy times period): from the third IMF on, short of the slowest two,
# whose periods are near the record's length and which stand off it.
analytic_periods <- function(n) c(10, n / 8)

# The analytic reading at log periods `log_period` of a record of n
# samples: as null_reading()'s, from the law's chi-square; NA outside
# analytic_periods(), and `compared` "analytic band" or NA.
analytic_reading <- function(log_period, log_energy, n, level) {
  held <- is.finite(log_period) & log_period >= log(analytic_periods(n)[1L]) &
    log_period <= log(analytic_periods(n)[2L])
  freedom <- 2 * n / (bank_spread^2 * exp(log_period))
  expected <- ifelse(held, -log_period, NA_real_)
  limit <- function(q) expected + log(stats::qchisq(q, freedom) / freedom)
  data.frame(expected = expected, lower = limit(1 - level), upper = limit(level),
             p_value = stats::pchisq(freedom * exp(log_energy - expected), freedom,
                                     lower.tail = FALSE),
             compared = ifelse(held, "analytic band", NA_character_),
             stringsAsFactors = FALSE)
}
