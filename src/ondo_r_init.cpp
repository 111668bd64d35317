// Registration of the R-facing library ondo_r: the routines behind fif()'s
// options.  The specified library ONDO keeps its own table (init.cpp), and
// the core, which ondo_r reaches through it (link/core.h).
#include <R.h>
#include <Rinternals.h>
#include <R_ext/Rdynload.h>
#include <R_ext/Visibility.h>

#include "link/forward.h"
#include "rapi/routines.h"

namespace {

// Ties the routines' R names to their addresses and argument counts, and hands them to R when the
// library loads. Loading first fetches the core's table, then registers the routines, so none can
// be called while the core pointer is still null. A row's count must equal the number of SEXP
// parameters, since .Call checks against it; the null row ends the list.
const R_CallMethodDef call_routines[] = {
    {"ondo_decompose", reinterpret_cast<DL_FUNC>(&ondo_decompose), 3},
    {"ondo_decompose_image", reinterpret_cast<DL_FUNC>(&ondo_decompose_image), 2},
    {"ondo_forecast_image", reinterpret_cast<DL_FUNC>(&ondo_forecast_image), 2},
    {"ondo_decompose_joint", reinterpret_cast<DL_FUNC>(&ondo_decompose_joint), 3},
    {"ondo_decompose_set", reinterpret_cast<DL_FUNC>(&ondo_decompose_set), 3},
    {"ondo_thread_policy", reinterpret_cast<DL_FUNC>(&ondo_thread_policy), 0},
    {"ondo_set_thread_budget", reinterpret_cast<DL_FUNC>(&ondo_set_thread_budget), 1},
    {"ondo_end_call", reinterpret_cast<DL_FUNC>(&ondo_end_call), 1},
    {"ondo_threads_for_call", reinterpret_cast<DL_FUNC>(&ondo_threads_for_call), 2},
    {"ondo_hilbert", reinterpret_cast<DL_FUNC>(&ondo_hilbert), 1},
    {"ondo_burg", reinterpret_cast<DL_FUNC>(&ondo_burg), 2},
    {"ondo_ar_forecast", reinterpret_cast<DL_FUNC>(&ondo_ar_forecast), 3},
    {"ondo_record_residual", reinterpret_cast<DL_FUNC>(&ondo_record_residual), 2},
    {"ondo_component_measures", reinterpret_cast<DL_FUNC>(&ondo_component_measures), 3},
    {"ondo_envelope", reinterpret_cast<DL_FUNC>(&ondo_envelope), 5},
    {"ondo_hilbert_bins", reinterpret_cast<DL_FUNC>(&ondo_hilbert_bins), 6},
    {"ondo_imf_limit", reinterpret_cast<DL_FUNC>(&ondo_imf_limit), 0},
    {"ondo_memory_room", reinterpret_cast<DL_FUNC>(&ondo_memory_room), 0},
    {nullptr, nullptr, 0},
};

}  // namespace

// R finds this function by its name, R_init_ plus the library's, so it needs C linkage and must
// stay exported.
extern "C" attribute_visible void R_init_ondo_r(DllInfo *dll) {
  // The error abandons the load before anything is registered.
  if (!ondo::fetch_core_functions())
    Rf_error("ONDO: ondo_r and ONDO come from different builds; reinstall ONDO");
  R_registerRoutines(dll, nullptr, call_routines, nullptr, nullptr);
  // Turns off lookup of unregistered symbols: a routine left out of the table cannot be called by
  // name.
  R_useDynamicSymbols(dll, FALSE);
}
