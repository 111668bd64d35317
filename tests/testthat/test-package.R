test_that("the package loads with its native library", {
  expect_true("ONDO" %in% loadedNamespaces())
  expect_false(is.null(getLoadedDLLs()[["ONDO"]]))
})
