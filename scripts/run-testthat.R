# Runs the testthat suite against the installed package and writes two lines
# to the file named by the first argument: the tests passed, the tests failed.
counts_file <- commandArgs(trailingOnly = TRUE)[1]
res <- as.data.frame(testthat::test_dir("tests/testthat", package = "ONDO",
                                        load_package = "installed",
                                        stop_on_failure = FALSE))
failed <- sum(res$failed > 0 | res$error)
writeLines(as.character(c(nrow(res) - failed, failed)), counts_file)
