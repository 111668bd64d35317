test_that("the package loads in a fresh R with both native libraries, and unloads them", {
  skip_if_not_installed("callr")
  seen <- callr::r(function() {
    loadNamespace("ONDO")
    routines <- as.list(ONDO:::ondo_r)
    loaded <- names(getLoadedDLLs())
    unloadNamespace("ONDO")
    list(loaded = loaded, unloaded = names(getLoadedDLLs()),
         routines = vapply(routines, function(r) inherits(r, "NativeSymbol"), TRUE))
  }, libpath = .libPaths())
  expect_true(all(c("ONDO", "ondo_r") %in% seen$loaded))
  expect_false("ondo_r" %in% seen$unloaded)
  # Every routine R calls in ondo_r was found when the package loaded.
  expect_setequal(names(seen$routines), ONDO:::ondo_r_routines)
  expect_true(all(seen$routines))
})
