# The signals of bench/quality.R, each with the components it is made of
# (none for the recorded series).  n samples, numbered 0 to n - 1.
quality_signals <- function(n = 1000L) {
  t <- seq_len(n) - 1
  tone <- function(period, amplitude = 1, phase = 0) {
    amplitude * sin(2 * pi * t / period + phase)
  }
  # Instantaneous period from 20 to 40 samples and back, amplitude
  # 0.5 to 1.5.
  am_fm <- function() {
    frequency_swing <- 0.0125 * 500 / (2 * pi) * sin(2 * pi * t / 500)
    (1 + 0.5 * cos(2 * pi * t / 333)) * sin(2 * pi * (0.0375 * t + frequency_swing))
  }
  # Two bursts of a period-10 tone with smooth edges.
  burst <- function() {
    envelope <- function(from, to) {
      inside <- t >= from & t <= to
      w <- numeric(n)
      w[inside] <- sin(pi * (t[inside] - from) / (to - from))^2
      w
    }
    0.5 * (envelope(0.3 * n, 0.42 * n) + envelope(0.7 * n, 0.76 * n)) * sin(2 * pi * t / 10)
  }
  # Period falling from 50 to 10 samples over the record.
  chirp <- function() {
    sin(2 * pi * (t / 50 + (1 / 10 - 1 / 50) * t^2 / (2 * n)))
  }
  # The slow tone at half the fast one's amplitude: with a slow tone as
  # strong as the fast one times its frequency ratio or more, the sum has
  # no extrema of the fast tone's, and no method that reads scales from
  # extrema can see it.
  two_tones <- function(ratio) {
    list(fast = tone(20), slow = tone(20 / ratio, 0.5, 0.3))
  }
  clean <- list(
    "tone, whole periods" = list(tone = tone(40)),
    "tone, 26.8 periods" = list(tone = tone(37.3)),
    "tone, period 8" = list(tone = tone(8)),
    "two tones 0.25" = two_tones(0.25),
    "two tones 0.4" = two_tones(0.4),
    "two tones 0.6" = two_tones(0.6),
    "two tones 0.8" = two_tones(0.8),
    "tone + line" = list(tone = tone(37.3), trend = 3 * t / n),
    "tone + quadratic" = list(tone = tone(37.3), trend = 8 * (t / n - 0.3)^2),
    "AM-FM" = list("am-fm" = am_fm()),
    "burst on slow tone" = list(burst = burst(), slow = tone(200)),
    "chirp + tone" = list(chirp = chirp(), tone = tone(150, 0.8))
  )
  noisy <- lapply(seq_along(clean), function(i) {
    components <- clean[[i]]
    x <- Reduce(`+`, components)
    set.seed(1000L + i)
    list(x = x + stats::rnorm(n, sd = stats::sd(x) / 10), components = components)
  })
  names(noisy) <- paste(names(clean), "20 dB")
  synthetic <- lapply(clean, function(components) {
    list(x = Reduce(`+`, components), components = components)
  })
  recorded <- list(co2 = datasets::co2, nottem = datasets::nottem,
                   sunspot.year = datasets::sunspot.year)
  recorded <- lapply(recorded, function(x) list(x = x, components = list()))
  c(synthetic, noisy, recorded)
}
