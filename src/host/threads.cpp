/*
 * Picks the thread count from R's options; a valid explicit count skips the yield option.
 */
#include "host/threads.h"

#include <Rinternals.h>

#include <cmath>

#include "util/parallel.h"

namespace ondo {
namespace {

// getOption(name) as a whole number >= 1, or 0.
int count_option(const char *name) noexcept {
  SEXP value = Rf_GetOption1(Rf_install(name));
  if (!(Rf_isInteger(value) || Rf_isReal(value)) || XLENGTH(value) != 1) return 0;
  const double count = Rf_asReal(value);
  // The range tests guard the cast, undefined for NaN or oversized doubles: 4.0 gives 4, 2.5 gives
  // 0.
  return std::isfinite(count) && count >= 1 && count <= 2147483647.0 &&
                 count == std::floor(count)
             ? static_cast<int>(count)
             : 0;
}

}  // namespace

int threads_from_options() {
  const int asked = count_option("ondo.threads");
  if (asked > 0) return threads_for_call(asked, true, false);
  SEXP yield = Rf_GetOption1(Rf_install("ondo.yield_to_load"));
  // Only a single FALSE turns yielding off; NA or an unset option leaves it on.
  const bool yields = !(Rf_isLogical(yield) && XLENGTH(yield) == 1 &&
                        LOGICAL(yield)[0] == FALSE);
  return threads_for_call(default_threads(), false, yields);
}

}  // namespace ondo
