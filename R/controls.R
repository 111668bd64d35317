# The controls of a decomposition, checked once in R with messages that name
# the control and say what it may be, then handed to the native routine.

# The engines fif() offers, the default first.
engines <- c("fft", "exact")

decomposition_controls <- function(max_imfs, tolerance, max_iterations,
                                   mask_factor, growth_factor, engine,
                                   progress) {
  list(
    max_imfs = checked_max_imfs(max_imfs),
    tolerance = checked_number(tolerance, "tolerance", lower = 0,
                               what = "a single finite number >= 0"),
    max_iterations = checked_count(max_iterations, "max_iterations",
                                   lower = 1L),
    mask_factor = checked_number(mask_factor, "mask_factor", lower = 0,
                                 strict = TRUE,
                                 what = "a single finite number > 0"),
    growth_factor = checked_number(growth_factor, "growth_factor", lower = 1,
                                   strict = TRUE,
                                   what = "a single finite number > 1"),
    engine = checked_engine(engine),
    progress = checked_flag(progress, "progress")
  )
}

# The ways fif() places its masks, the default first: by the count of the
# residual's extrema, or by its spectrum where that shows a band apart.
mask_placements <- c("extrema", "spectrum")

# The default c("extrema", "spectrum") picks its first; otherwise one of
# them, named in full.
checked_mask_placement <- function(value) {
  match_choice(value, mask_placements, function() {
    control_error("mask_placement", quoted_choices(mask_placements), value)
  })
}

checked_number <- function(value, name, lower, what, strict = FALSE) {
  ok <- is_finite_number(value) &&
    (if (strict) value > lower else value >= lower)
  if (!ok) control_error(name, what, value)
  as.double(value)
}

checked_count <- function(value, name, lower) {
  what <- paste0("a whole number from ", lower, " to ", .Machine$integer.max)
  ok <- is_finite_number(value) && value == round(value) &&
    value >= lower && value <= .Machine$integer.max
  if (!ok) control_error(name, what, value)
  as.integer(value)
}

checked_max_imfs <- function(value) {
  ok <- is_single_number(value) && value >= 0 &&
    (is.infinite(value) || value == round(value))
  if (!ok) control_error("max_imfs", "a whole number >= 0, or Inf", value)
  as.integer(min(value, imf_limit))
}

# The default c("fft", "exact") picks its first; otherwise one of them, named
# in full.
checked_engine <- function(value) {
  match_choice(value, engines,
               function() control_error("engine", quoted_choices(engines), value))
}

checked_flag <- function(value, name) {
  if (!(is.logical(value) && length(value) == 1L && !is.na(value))) {
    control_error(name, "TRUE or FALSE", value)
  }
  value
}
