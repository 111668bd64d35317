# The measures summary() gives of a signal's decomposition, read in blocks
# of samples: each pass holds one block of every component at a time, so
# that a summary of a long record needs memory for a block, not for a copy
# of its IMFs (nor for the garbage of whole-length temporaries).

# Samples per block: about 4 MB of a dozen components.
summary_block <- 2^15

# The rows of the blocks of `size` samples of a record of n samples.
sample_blocks <- function(n, size = summary_block) {
  starts <- seq.int(1L, n, by = size)
  lapply(seq_along(starts), function(b) starts[b]:min(n, starts[b] + size - 1L))
}

# The rows `rows` of every component of x (its IMFs, then its residual) as
# a plain matrix, times 2^-exponent.
component_block <- function(x, rows, exponent) {
  block <- cbind(.subset(x$imfs, rows, seq_len(imf_count(x)), drop = FALSE),
                 .subset(x$residual, rows))
  times_power_of_two(block, -exponent)
}

# For each component of x (its IMFs, then its residual): the number of
# times it changes sign, ignoring zeros, and the sum of its squares about
# its mean; and the sum of the squares of the sum of the centred
# components (the centred signal).  All sums are of the components scaled
# by 2^-exponent, with exponent as scale_exponent() picks it for the
# largest magnitude of any, which is returned with them.
component_measures <- function(x) {
  n <- sample_count(x)
  blocks <- sample_blocks(n)
  count <- imf_count(x) + 1L
  # Minima and maxima and, at ordinary magnitudes, sums read the whole
  # record in place.
  exponent <- scale_exponent(c(if (count > 1L) largest_magnitude(x$imfs),
                                largest_magnitude(x$residual)))
  sums <- if (exponent == 0) c(colSums(x$imfs), sum(x$residual)) else
    Reduce(`+`, lapply(blocks, function(rows) colSums(component_block(x, rows, exponent))))
  means <- sums / n
  gram <- matrix(0, count, count)
  crossings <- numeric(count)
  last_sign <- rep(0, count)
  for (rows in blocks) {
    block <- component_block(x, rows, exponent)
    for (k in seq_len(count)) {
      signs <- block[, k]
      signs <- sign(signs[signs != 0])
      # Each block joined to the last nonzero sign before it.
      if (last_sign[k] != 0) signs <- c(last_sign[k], signs)
      if (length(signs) == 0L) next
      crossings[k] <- crossings[k] + sum(signs[-1L] != signs[-length(signs)])
      last_sign[k] <- signs[length(signs)]
    }
    # The products of the centred components: the squares on the
    # diagonal, the square of their sum the sum of every entry.
    gram <- gram + crossprod(block - rep(means, each = length(rows)))
  }
  list(crossings = crossings, squares = diag(gram), signal_squares = sum(gram),
       exponent = exponent)
}
