# Makes README.md from README.Rmd: runs the examples of its tour, draws
# their figures and fills in the numbers its prose quotes.  From the
# package root, with ONDO installed:
#   R_LIBS=$(bash scripts/install) Rscript tools/readme.R [README.md [man/figures]]
# The README's test writes both elsewhere and compares the text.
args <- commandArgs(trailingOnly = TRUE)
output <- if (length(args) >= 1L) args[1L] else "README.md"
figure_dir <- normalizePath(if (length(args) >= 2L) args[2L] else file.path("man", "figures"),
                            mustWork = TRUE)

# Printed output as R prints it at 80 columns, in plain fenced blocks;
# figures drawn by the examples themselves are dropped, as the README
# shows the titled ones its hidden chunks write to figure_dir.
options(width = 80L)
knitr::opts_chunk$set(comment = "", results = "hold", fig.show = "hide",
                      fig.path = file.path(tempdir(), "readme-figure-"))
fence <- function(x, language = "") {
  paste0("```", language, "\n", sub("\n?$", "\n", paste(x, collapse = "\n")), "```\n")
}
# Printed lines without the blanks some tables pad them with.
printed <- function(x, options) {
  x <- gsub("[ \t]+(\n|$)", "\\1", x)
  if (nzchar(trimws(x))) fence(x) else ""
}
knitr::knit_hooks$set(
  source = function(x, options) fence(x, "r"),
  output = printed,
  # A chunk's code in one block, its output in the next.
  chunk = function(x, options) gsub("```\n+```r\n", "", x))
suppressPackageStartupMessages(library(ONDO))
invisible(knitr::knit("README.Rmd", output = output, quiet = TRUE,
                      envir = list2env(list(figure_dir = figure_dir), parent = globalenv())))
# Hidden chunks leave their blank lines behind: one blank line between
# paragraphs, as written.
text <- paste(readLines(output, warn = FALSE), collapse = "\n")
writeLines(gsub("\n{3,}", "\n\n", text), output)
