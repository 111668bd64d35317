// The memory this process can still get, for R's check of a call's needs
// before it starts (R/memory.R).
#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

#include "rapi/routines.h"
#include "util/memory_limit.h"

namespace {

double or_na(double bytes) { return bytes < 0 ? NA_REAL : bytes; }

}  // namespace

extern "C" SEXP ondo_memory_room(void) {
  const ondo::MemoryRoom room = ondo::memory_room();
  SEXP out = Rf_protect(Rf_allocVector(REALSXP, 3));
  REAL(out)[0] = or_na(room.address_space);
  REAL(out)[1] = or_na(room.cgroup);
  REAL(out)[2] = or_na(room.available);
  SEXP names = Rf_protect(Rf_allocVector(STRSXP, 3));
  SET_STRING_ELT(names, 0, Rf_mkChar("address_space"));
  SET_STRING_ELT(names, 1, Rf_mkChar("cgroup"));
  SET_STRING_ELT(names, 2, Rf_mkChar("available"));
  Rf_setAttrib(out, R_NamesSymbol, names);
  Rf_unprotect(2);
  return out;
}
