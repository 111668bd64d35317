// ONDO's side of the core's table (link/core.h): the table of its own
// functions, registered for ondo_r when the library is loaded.
#include <R_ext/Rdynload.h>

#include "link/core.h"
#include "link/publish.h"

namespace ondo {
namespace {

// Builds one constant table of this library's functions and registers the getter that returns its
// address, not the table itself. The caller casts the getter back to its real type, calls it and
// compares the version.
const CoreFunctions *core_functions() {
  // Entries are matched to the fields of CoreFunctions by position, so both must keep one order.
  // Being static, the table outlives the call that returns its address.
  static const CoreFunctions table = {
      kCoreFunctionsVersion,
#define ONDO_CORE_ENTRY(result, name, parameters, arguments, exceptions)     \
  static_cast<result(*) parameters>(&name),
      ONDO_CORE_FUNCTIONS(ONDO_CORE_ENTRY)
#undef ONDO_CORE_ENTRY
      &raise_stop,
      [](BlockCache *cache) { return BlockCache::make_active(cache); },
      [](BlockCache *cache) { cache->free_all(); },
      [](InterruptObserver *observer) {
        // The qualified name rules out virtual dispatch, which could lead back to the forward that
        // called this entry and recurse without end.
        return observer->InterruptObserver::keep_going();
      },
      [](ExactBackend *backend, HeapArray<double> placed_mask, int N,
         const FilterControls &controls, Transfer &transfer) {
        return backend->ExactBackend::prepare(std::move(placed_mask), N,
                                              controls, transfer);
      },
      [](ExactBackend *backend, Transfer &transfer, ChannelBlocks &signals,
         const FilterControls &controls, ChannelBlocks &filtered) {
        return backend->ExactBackend::apply(transfer, signals, controls,
                                            filtered);
      },
      [](ExactBackend *backend, const double *x, int n, double *power) {
        return backend->ExactBackend::power_spectrum(x, n, power);
      },
  };
  return &table;
}

}  // namespace

void publish_core_functions() {
  R_RegisterCCallable(kCorePackage, kCoreCallable,
                      reinterpret_cast<DL_FUNC>(&core_functions));
}

}  // namespace ondo
