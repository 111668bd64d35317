# The small checkers that every check of an argument is made of: what a
# value must be (is_*()), and the two ways of saying that it is not.

# Stops with "`name` must be <what>." unless `ok`.
check_argument <- function(ok, name, what) {
  if (!ok) argument_error(name, what)
  invisible()
}

argument_error <- function(name, what) {
  stop("`", name, "` must be ", what, ".", call. = FALSE)
}

# Stops with "`name` must be <what>; it is <value>.", showing a single value
# as it was given and anything else by its class.
control_error <- function(name, what, value) {
  shown <- if (is.character(value) && length(value) == 1L) {
    paste0('"', value, '"')
  } else if (is.atomic(value) && length(value) == 1L) {
    format(value)
  } else {
    describe_class(value)
  }
  stop("`", name, "` must be ", what, "; it is ", shown, ".", call. = FALSE)
}

is_single_number <- function(value) {
  is.numeric(value) && length(value) == 1L && !is.na(value)
}

is_finite_number <- function(value) is_single_number(value) && is.finite(value)

# Two finite numbers, the first below the second.
is_increasing_pair <- function(value) {
  is.numeric(value) && length(value) == 2L && all(is.finite(value)) &&
    value[1L] < value[2L]
}

# The choice `value` names among `choices`; their whole vector (a
# function's default) names the first.  Anything else calls refuse(),
# which stops.
match_choice <- function(value, choices, refuse) {
  if (identical(value, choices)) return(choices[1L])
  if (!(is.character(value) && length(value) == 1L && !is.na(value) &&
        value %in% choices)) {
    refuse()
  }
  value
}

# "\"a\" or \"b\"": choices as a message lists them.
quoted_choices <- function(choices, collapse = " or ") {
  paste0('"', choices, '"', collapse = collapse)
}

describe_class <- function(x) {
  if (is.null(x)) "NULL" else paste0("an object of class \"", class(x)[1L], "\"")
}
