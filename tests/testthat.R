library(testthat)
library(ONDO)

test_check("ONDO")
