# One path from a checked input to its decomposition, for every shape: a
# single signal, channels decomposed together and an image; a set of them
# is a loop over the same path (decompose_set()).  The path grants the
# call's threads, checks that the work fits in memory, scales the input by
# a power of two when it is far from 1 in magnitude, prepares it, runs the
# native decomposition with a progress bar when asked, builds the result
# and scales its parts back.  A shape says only what differs, as a list of
# functions:
#   check_memory(x, controls)   stops, saying what to change, when
#                               decomposing x would not fit in memory;
#   values(x)                   the input's values, as the filtering takes
#                               them (a vector, a matrix), to be scaled;
#   prepare(values, controls)   a list of what the native routine and
#                               finish() need from the scaled values;
#   run(prepared, controls)     the native decomposition (a list with
#                               imfs, residual and the per-IMF elements);
#   finish(raw, prepared, x, controls)
#                               the decomposition of x, still scaled;
# and, for a shape whose sets run side by side, one input per thread,
#   run_side_by_side(prepared, controls)
#                               run() of each of a list of prepared inputs.

# Decomposes the checked input x of `shape` with checked controls, on the
# threads granted for controls$threads: the one place where a call's
# threads are decided.
decompose_shape <- function(shape, x, controls) {
  controls$threads <- granted_threads(controls$threads)
  shape$check_memory(x, controls)
  with_threads(controls$threads, decomposed(shape, x, controls))
}

# The decomposition of the checked input x of `shape`, on the threads
# already set for the call.
decomposed <- function(shape, x, controls) {
  prepared <- prepare_input(shape, x, controls)
  raw <- with_progress_bar(controls, function(controls) shape$run(prepared, controls))
  finish_input(shape, raw, prepared, x, controls)
}

# The decompositions of the checked inputs of `shape`, side by side on the
# threads already set for the call, one input per thread; each is scaled
# on its own, as decomposed() scales it.
decomposed_side_by_side <- function(shape, inputs, controls) {
  prepared <- lapply(inputs, prepare_input, shape = shape, controls = controls)
  raws <- shape$run_side_by_side(prepared, controls)
  Map(finish_input, raws, prepared, inputs,
      MoreArgs = list(shape = shape, controls = controls))
}

# What shape$run() takes for input x: its values scaled by 2^-exponent
# (see scale_exponent()), prepared; the exponent is kept for
# finish_input().
prepare_input <- function(shape, x, controls) {
  values <- shape$values(x)
  exponent <- scale_exponent(values)
  prepared <- shape$prepare(times_power_of_two(values, -exponent), controls)
  prepared$exponent <- exponent
  prepared
}

# The decomposition of x from the native result of its prepared input, its
# parts scaled back.
finish_input <- function(shape, raw, prepared, x, controls) {
  scaled_back(shape$finish(raw, prepared, x, controls), prepared$exponent)
}

# d with its parts scaled by 2^exponent.  Last, after shown_scales() has
# added up IMFs: sums of parts scaled into the subnormal numbers would round
# where the sums of the unscaled parts do not.
scaled_back <- function(d, exponent) {
  if (exponent == 0) return(d)
  with_imfs(d, times_power_of_two(plain_imfs(d), exponent),
            times_power_of_two(d$residual, exponent), seq_len(imf_count(d)))
}

# The power of two, 2^exponent, by which an input is scaled down before
# it is decomposed: 0 while its largest magnitude lies within 2^-256 to
# 2^256, where the squares and sums of the treatment of the ends neither
# overflow nor underflow; else the exponent that brings that magnitude to
# between 1 and 2.  Scaling by a power of two changes no bit of the
# decomposition but its exponents, so fif(2^k * x) is 2^k * fif(x).
scale_exponent <- function(v) {
  if (length(v) == 0L) return(0)
  largest <- largest_magnitude(v)
  if (largest == 0 || (largest >= 2^-256 && largest <= 2^256)) return(0)
  floor(log2(largest))
}

# v * 2^exponent, in two steps so that neither factor over- or underflows
# (2^1074 does not exist as a double); exact when the result does not.
times_power_of_two <- function(v, exponent) {
  if (exponent == 0) return(v)
  half <- exponent %/% 2
  v * 2^half * 2^(exponent - half)
}

# v scaled by a power of two to near 1 in magnitude, with that power's
# exponent: what a method measures (squares, sums, ranges) at any finite
# magnitude without over- or underflow.
near_one <- function(v) {
  exponent <- scale_exponent(v)
  list(values = times_power_of_two(v, -exponent), exponent = exponent)
}
