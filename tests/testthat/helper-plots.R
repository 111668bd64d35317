# What a base-graphics plot drew: `code` is run on a null device that
# records its display list, and each graphics call of the last page comes
# back as list(name = the routine, e.g. "C_plotXY", "C_mtext", "C_title",
# "C_text", args = its arguments).
drawn_calls <- function(code, height = 12) {
  grDevices::pdf(NULL, width = 7, height = height)
  on.exit(grDevices::dev.off())
  grDevices::dev.control("enable")
  force(code)
  lapply(grDevices::recordPlot()[[1L]], function(entry) {
    list(name = entry[[2L]][[1L]]$name, args = as.list(entry[[2L]])[-1L])
  })
}

# What every call to `routine` drew: the coordinates of the lines and
# points ("C_plotXY"), the texts of mtext(), title() and text().
drawn <- function(calls, routine) {
  # text() takes its coordinates first, then its texts.
  argument <- if (routine == "C_text") 2L else 1L
  lapply(Filter(function(call) identical(call$name, routine), calls),
         function(call) call$args[[argument]])
}

# The texts drawn by `routine`, one string each.
drawn_texts <- function(calls, routine) unlist(drawn(calls, routine))
