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
  rows <- split_margin(image_margin(nrow(z)))
  cols <- split_margin(image_margin(ncol(z)))
  list(image = .Call(ondo_r$ondo_forecast_image, z, c(rows, cols)),
       rows = rows[1L] + seq_len(nrow(z)),
       cols = cols[1L] + seq_len(ncol(z)))
}

# The pixels of the prepared image whose extrema set the masks and the
# stop, as the native routine takes them: first row, first column (from
# 0), rows, columns.  Those of the image itself, not its continuation.
counted_window <- function(prepared) {
  if (is.null(prepared$rows)) return(c(0L, 0L, dim(prepared$image)))
  c(prepared$rows[1L] - 1L, prepared$cols[1L] - 1L,
    length(prepared$rows), length(prepared$cols))
}

# How many lines to add across a side of n pixels: half as many again, up to
# a length the transforms handle fast.  A quarter of the side at each edge
# keeps the edge pattern of a 40-pixel grating under 1% of the image's range
# on 256 pixels, where an eighth leaves 2%.
image_margin <- function(n) {
  as.integer(fast_length(1.5 * n) - n)
}

# The lines added before and after: half (rounded down) and the rest.
split_margin <- function(added) {
  c(added %/% 2L, added - added %/% 2L)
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
