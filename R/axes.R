# Axis labels a reader takes in at a glance: plain numbers, never "5e-01"
# or "1e+06".

# Numbers as axis labels: plain decimals, without exponents or trailing
# zeros (0.0001, 0.5, 2, 100); from 100,000 up with thousands marked.
plain_numbers <- function(v) {
  big <- length(v) > 0L && max(abs(v), na.rm = TRUE) >= 1e5
  format(v, scientific = FALSE, drop0trailing = TRUE, trim = TRUE,
         big.mark = if (big) "," else "")
}

# The time axis under a panel of curves at the times `at` (numbers, or the
# dates of a zoo series' index), its labels drawn only when `labels`.
draw_time_axis <- function(at, labels) {
  if (!is.numeric(at)) return(graphics::Axis(at, side = 1L, labels = labels))
  ticks <- graphics::axTicks(1L)
  graphics::axis(1L, at = ticks, labels = if (labels) plain_numbers(ticks) else FALSE)
}
