test_that("every routine and variable of the public header is exported by the library", {
  nm <- Sys.which("nm")
  skip_if(!nzchar(nm), "nm is not available")
  header <- system.file("include", "ondo.h", package = "ONDO")
  so <- getLoadedDLLs()[["ONDO"]][["path"]]
  decl <- grep("^(extern )?ONDO_API", readLines(header), value = TRUE)
  declared <- sub(".*[ *]([A-Za-z_][A-Za-z0-9_]*)(\\(.*|;)$", "\\1", decl)
  defined <- sub(".* ", "", system2(nm, c("-D", "--defined-only", shQuote(so)), stdout = TRUE))
  expect_setequal(intersect(defined, declared), declared)
  expect_false("Maxmins_core" %in% defined)
  expect_false(any(grepl("prefilter_table", defined)))
})
