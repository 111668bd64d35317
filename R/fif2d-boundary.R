# An image continued past its edges by forecasts (fif2d()'s boundary
# "predict").  Each column is continued up and down by the Burg forecast of
# the column, then each row of that taller image left and right by the
# forecast of the row; every forecast fades to 0, where the continuations
# meet in the periodic repetition the transforms see.  A grating at any
# angle so goes on past an edge as itself, where a mirror would cross it
# with its reflection, and its energy stays at its own frequency.

# The image (its plane already taken out) continued past its edges, with
# the rows and columns of the image in it.
predicted_image <- function(z) {
  rows_added <- image_margin(nrow(z))
  cols_added <- image_margin(ncol(z))
  taller <- forecast_columns(z, rows_added)
  list(image = t(forecast_columns(t(taller), cols_added)),
       rows = rows_added %/% 2L + seq_len(nrow(z)),
       cols = cols_added %/% 2L + seq_len(ncol(z)))
}

# How many lines to add across a side of n pixels: half as many again, up to
# a length the transforms handle fast.  A quarter of the side at each edge
# keeps the edge pattern of a 40-pixel grating under 1% of the image's range
# on 256 pixels, where an eighth leaves 2%.
image_margin <- function(n) {
  as.integer(fast_length(1.5 * n) - n)
}

# Each column of m continued by `added` values, half before its first row
# (rounded down) and the rest after its last.
forecast_columns <- function(m, added) {
  before <- added %/% 2L
  after <- added - before
  vapply(seq_len(ncol(m)), function(j) forecast_line(m[, j], before, after),
         numeric(nrow(m) + added))
}

# A line continued by forecasts; a level line, or one too short for a model,
# by its end values fading to 0.
forecast_line <- function(line, before, after) {
  n <- length(line)
  if (n < 8L || stats::var(line) == 0) {
    return(c(line[1L] * rev(fade(before)), line, line[n] * fade(after)))
  }
  forecast_ends(line, before, after)
}

# The decomposition of the continued image cut back to the image: the IMFs
# over its pixels, and the residual what they leave of `values`, the image
# as it was handed to the decomposition.
image_record <- function(raw, values, rows, cols) {
  imfs <- raw$imfs[rows, cols, , drop = FALSE]
  columns <- imfs
  dim(columns) <- c(length(values), dim(imfs)[3L])
  raw$imfs <- imfs
  raw$residual <- matrix(.Call(ondo_r$ondo_record_residual, as.vector(values), columns),
                         nrow(values), ncol(values))
  raw
}
