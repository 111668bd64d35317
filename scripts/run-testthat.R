# Runs the testthat suite against the installed package and writes one line
# to the file named by the first argument: the number of tests (test_that()
# blocks) that passed, failed and were skipped, and the number of
# expectations that passed.
counts_file <- commandArgs(trailingOnly = TRUE)[1]
res <- as.data.frame(testthat::test_dir("tests/testthat", package = "ONDO",
                                        load_package = "installed",
                                        stop_on_failure = FALSE))
failed <- res$failed > 0 | res$error
skipped <- res$skipped & !failed
writeLines(paste(sum(!failed & !skipped), sum(failed), sum(skipped), sum(res$passed)),
           counts_file)
