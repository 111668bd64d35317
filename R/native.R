# The package's second library, ondo_r, holds the routines behind fif()'s
# options; ONDO itself registers r_fifc_run alone.  Every routine ondo_r
# registers (src/ondo_r_init.cpp) is kept here by its name and called as
# .Call(ondo_r$<name>, ...).
ondo_r <- new.env(parent = emptyenv())

.onLoad <- function(libname, pkgname) {
  dll <- library.dynam("ondo_r", pkgname, libname)
  for (routine in getDLLRegisteredRoutines(dll)$.Call) {
    assign(routine$name, routine$address, envir = ondo_r)
  }
}

.onUnload <- function(libpath) {
  library.dynam.unload("ondo_r", libpath)
}
