# scripts/test-valgrind runs this suite inside valgrind, where every call is
# some fifty times slower.  A test that decomposes long signals or runs many
# decompositions calls skip_if_under_valgrind() first.
skip_if_under_valgrind <- function() {
  testthat::skip_if(nzchar(Sys.getenv("ONDO_VALGRIND")), "too slow under valgrind")
}
