# Arguments that a function does not take are refused: `...` of an S3
# method would otherwise swallow a misspelt or unknown argument and ignore
# it without a word, and `...` of a plot method would hand it to base
# graphics, which only warns, once per panel, that it "is not a graphical
# parameter".

# Stops with an error naming the arguments in `...`, if any, as arguments
# that the calling function does not take.  `ignored` names arguments that
# base R passes along to every method (e.g. data.frame() gives
# as.data.frame() a `stringsAsFactors`), which are accepted and ignored.
check_dots_empty <- function(..., ignored = character()) {
  if (...length() == 0L) return(invisible())
  given <- dots_names(...)
  refuse_dots(given[!given %in% ignored], sys.call(-1L), "")
}

# As check_dots_empty() for a plot method that passes `...` on to base
# graphics: arguments named as graphical parameters (par()) or as
# arguments of base graphics' plot(), image(), lines() and title() are
# accepted, anything else (and anything unnamed) refused.
check_dots_graphical <- function(...) {
  if (...length() == 0L) return(invisible())
  given <- dots_names(...)
  refuse_dots(given[given == "" | !given %in% graphical_arguments()], sys.call(-1L),
              " nor a graphical parameter")
}

# The names of the arguments in `...`, "" for those given by position.
dots_names <- function(...) {
  given <- names(match.call(expand.dots = FALSE)$...)
  if (is.null(given)) character(...length()) else given
}

# The arguments base graphics takes besides its own: the graphical
# parameters and the arguments of the routines the plot methods call.
# (par() opens a device when none is open: only asked once something is
# to be drawn.)
graphical_arguments <- function() {
  unique(c(names(graphics::par()), names(formals(graphics::plot.default)),
           names(formals(graphics::image.default)), names(formals(graphics::plot.xy)),
           names(formals(graphics::title))))
}

# Stops with the error of check_dots_empty() for the arguments `refused`
# (names, "" for positional ones) given to the function called by `call`,
# unless there are none; `what` follows "has no argument `x`".
refuse_dots <- function(refused, call, what) {
  if (length(refused) == 0L) return(invisible())
  caller <- deparse(call[[1L]], nlines = 1L)
  named <- unique(refused[refused != ""])
  problems <- c(
    if (length(named) > 0L) {
      paste0("has no argument ", paste0("`", named, "`", collapse = ", "), what,
             " (check the spelling)")
    },
    if (any(refused == "")) "takes no further argument by position")
  stop("`", caller, "()` ", paste(problems, collapse = " and "), ".",
       call. = FALSE)
}
