// The core's functions and methods, as ondo_r's objects call them: each a
// call through the table ONDO registered (link/core.h).
#include <R_ext/Rdynload.h>

#include <cstdlib>
#include <utility>

#include "link/core.h"
#include "link/forward.h"

namespace ondo {
namespace {

// Each function here passes its arguments straight through `core`, the table of function pointers
// that fetch_core_functions() stores, and returns whatever the entry returns. The pointer starts
// null and no forward tests it, so the fetch must succeed before any of them is called.
const CoreFunctions *core = nullptr;

}  // namespace

bool fetch_core_functions() {
  const auto getter = reinterpret_cast<CoreFunctionsGetter>(
      R_GetCCallable(kCorePackage, kCoreCallable));
  // The version is compared before any function entry is used, and `core` is set only on a match,
  // so a table of another layout is never kept.
  const CoreFunctions *table = getter ? getter() : nullptr;
  if (!table || table->version != kCoreFunctionsVersion) return false;
  core = table;
  return true;
}

// An entry with result int, name f, parameters (int a), arguments (a) and noexcept expands to a
// definition of f whose body is return core->f(a).
#define ONDO_CORE_FORWARD(result, name, parameters, arguments, exceptions)   \
  result name parameters exceptions { return core->name arguments; }
ONDO_CORE_FUNCTIONS(ONDO_CORE_FORWARD)
#undef ONDO_CORE_FORWARD

void raise_stop(bool interrupted, const char *no_memory) {
  core->raise_stop(interrupted, no_memory);
  std::abort();  // not reached: R's stop does not return
}

BlockCache *BlockCache::make_active(BlockCache *cache) noexcept {
  return core->make_active_block_cache(cache);
}

void BlockCache::free_all() noexcept { core->free_block_cache(this); }

bool InterruptObserver::keep_going() noexcept {
  return core->interrupt_keep_going(this);
}

bool ExactBackend::prepare(HeapArray<double> placed_mask, int N,
                           const FilterControls &controls,
                           Transfer &transfer) noexcept {
  // The mask is owned by value and moved on, so it passes to the callee without a copy.
  return core->exact_prepare(this, std::move(placed_mask), N, controls,
                             transfer);
}

FilterStep ExactBackend::apply(Transfer &transfer, ChannelBlocks &signals,
                               const FilterControls &controls,
                               ChannelBlocks &filtered) noexcept {
  return core->exact_apply(this, transfer, signals, controls, filtered);
}

bool ExactBackend::power_spectrum(const double *x, int n,
                                  double *power) noexcept {
  return core->exact_power_spectrum(this, x, n, power);
}

}  // namespace ondo
