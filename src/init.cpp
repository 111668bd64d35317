/*
 * When R loads the library, registers its one .Call routine and then publishes the core functions.
 */
#include <R.h>
#include <Rinternals.h>
#include <R_ext/Rdynload.h>
#include <R_ext/Visibility.h>

#include "host/entry.h"
#include "link/publish.h"

namespace {

// R checks calls against the argument count, 1; the null row ends the table.
const R_CallMethodDef call_routines[] = {
    {"r_fifc_run", reinterpret_cast<DL_FUNC>(&r_fifc_run), 1},
    {nullptr, nullptr, 0},
};

}  // namespace

extern "C" attribute_visible void R_init_ONDO(DllInfo *dll) {
  R_registerRoutines(dll, nullptr, call_routines, nullptr, nullptr);
  // Symbols missing from the table can't be looked up by name.
  R_useDynamicSymbols(dll, FALSE);
  ondo::publish_core_functions();
}
