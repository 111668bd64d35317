# The package's second library, ondo_r, holds the routines behind fif()'s
# options; ONDO itself registers r_fifc_run alone.  Every routine ondo_r
# registers (src/ondo_r_init.cpp) is kept here by its name and called as
# .Call(ondo_r$<name>, ...).
ondo_r <- new.env(parent = emptyenv())

# The most IMFs a decomposition can extract, as the native library counts
# them (read when it loads): past it a mask would outgrow a 32-bit length,
# so a max_imfs of Inf means this.
imf_limit <- NULL

.onLoad <- function(libname, pkgname) {
  dll <- library.dynam("ondo_r", pkgname, libname)
  routines <- names(getDLLRegisteredRoutines(dll)$.Call)
  for (routine in routines) {
    assign(routine, getNativeSymbolInfo(routine, dll)$address, envir = ondo_r)
  }
  namespace <- topenv()
  assign("imf_limit", .Call(ondo_r$ondo_imf_limit), envir = namespace)
}

.onUnload <- function(libpath) {
  library.dynam.unload("ondo_r", libpath)
}
