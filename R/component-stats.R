# The measures summary() gives of a signal's decomposition, read where the
# components lie by the native library, so that a summary of a long record
# needs neither a copy of its IMFs nor the garbage of temporaries.

# For each component of x (its IMFs, then its residual): the number of
# times it changes sign, ignoring zeros, and the sum of its squares about
# its mean; and the sum of the squares of the sum of the centred
# components (the centred signal).  All sums are of the components scaled
# by 2^-exponent, with exponent as scale_exponent() picks it for the
# largest magnitude of any, which is returned with them.
component_measures <- function(x) {
  exponent <- scale_exponent(c(if (imf_count(x) > 0L) largest_magnitude(x$imfs),
                                largest_magnitude(x$residual)))
  c(.Call(ondo_r$ondo_component_measures, x$imfs, x$residual, exponent),
    exponent = exponent)
}
