# Arguments that a function does not take are refused: `...` of an S3
# method would otherwise swallow a misspelt or unknown argument and ignore
# it without a word.

# Stops with an error naming the arguments in `...`, if any, as arguments
# that the calling function does not take.  `ignored` names arguments that
# base R passes along to every method (e.g. data.frame() gives
# as.data.frame() a `stringsAsFactors`), which are accepted and ignored.
check_dots_empty <- function(..., ignored = character()) {
  if (...length() == 0L) return(invisible())
  given <- names(match.call(expand.dots = FALSE)$...)
  if (is.null(given)) given <- character(...length())
  given <- given[!given %in% ignored]
  if (length(given) == 0L) return(invisible())
  caller <- deparse(sys.call(-1L)[[1L]], nlines = 1L)
  named <- unique(given[given != ""])
  problems <- c(
    if (length(named) > 0L) {
      paste0("has no argument ", paste0("`", named, "`", collapse = ", "),
             " (check the spelling)")
    },
    if (any(given == "")) "takes no further argument by position")
  stop("`", caller, "()` ", paste(problems, collapse = " and "), ".",
       call. = FALSE)
}
