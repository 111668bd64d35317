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
