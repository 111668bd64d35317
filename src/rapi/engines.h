// The engines fif() offers, each a spectral backend of the one driver.
#ifndef ONDO_RAPI_ENGINES_H
#define ONDO_RAPI_ENGINES_H

#include "fif/driver.h"
#include "fif/options.h"

namespace ondo {

enum class Engine { kFft, kExact };

// extract_imfs() of the set (overwritten) with the engine's backend and the
// mask rule `rule`, counting extrema without listing them, reporting to
// `observer`: independent of every other decomposition, so that several may
// run side by side.  Its long scratch blocks are recycled from one IMF to
// the next (util/block_cache.h).
Decomposition
extract_imfs_with_engine(const SignalSet &set, const Options &options,
                         Engine engine, Observer &observer,
                         JointRule rule = JointRule::kShortest) noexcept;

}  // namespace ondo

#endif
