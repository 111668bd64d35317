# The package's second library, ondo_r, holds the routines behind fif()'s
# options; ONDO itself registers r_fifc_run alone.  ondo_r's registered
# routines are kept here by name and called as .Call(ondo_r$<name>, ...).
ondo_r <- new.env(parent = emptyenv())

ondo_r_routines <- c("ondo_decompose", "ondo_decompose_set",
                     "ondo_decompose_joint",
                     "ondo_decompose_image",
                     "ondo_thread_policy", "ondo_set_thread_budget",
                     "ondo_hilbert", "ondo_burg",
                     "ondo_ar_forecast", "ondo_record_residual")

.onLoad <- function(libname, pkgname) {
  dll <- library.dynam("ondo_r", pkgname, libname)
  for (routine in ondo_r_routines) {
    assign(routine, getNativeSymbolInfo(routine, dll)$address, envir = ondo_r)
  }
}

.onUnload <- function(libpath) {
  library.dynam.unload("ondo_r", libpath)
}
