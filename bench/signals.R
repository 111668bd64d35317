# The benchmark signals, reproducible from their names.
bench_signal <- function(kind, n) {
  t <- seq(0, 1, length.out = n)
  switch(kind,
    noise = {
      set.seed(20261216)
      stats::rnorm(n)
    },
    chirp = sin(2 * pi * (5 + 0.02 * n * t) * t) + 0.5 * sin(2 * pi * 12 * t) + 2 * t,
    stop("unknown signal ", kind)
  )
}

# A set of `count` signals of n samples, EEG-like: each a few rhythms of its
# own frequencies and amplitudes over noise, reproducible from its position.
bench_set <- function(count, n) {
  t <- seq_len(n) / 256  # seconds at 256 samples per second
  signals <- lapply(seq_len(count), function(k) {
    set.seed(20261217 + k)
    rhythms <- c(stats::runif(1, 8, 12), stats::runif(1, 15, 25), stats::runif(1, 1, 4))
    rowSums(sapply(rhythms, function(f) stats::runif(1, 0.5, 2) * sin(2 * pi * f * t))) +
      0.5 * stats::rnorm(n)
  })
  names(signals) <- sprintf("ch%03d", seq_len(count))
  signals
}
