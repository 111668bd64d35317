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
  expect_true(all(seen$routines))
  # Every routine the package's functions call in ondo_r is registered.
  ns <- asNamespace("ONDO")
  called <- unique(unlist(lapply(ls(ns, all.names = TRUE), function(name) {
    f <- get(name, envir = ns)
    if (!is.function(f)) return(NULL)
    code <- paste(deparse(f), collapse = "\n")
    sub("^ondo_r\\$", "", regmatches(code, gregexpr("ondo_r\\$[A-Za-z0-9_]+", code))[[1L]])
  })))
  expect_gt(length(called), 5L)
  expect_true(all(called %in% names(seen$routines)),
              info = paste(setdiff(called, names(seen$routines)), collapse = ", "))
})
