// The engines fif() offers, each a spectral backend of the one driver.
#ifndef ONDO_RAPI_ENGINES_H
#define ONDO_RAPI_ENGINES_H

#include "fif/driver.h"
#include "fif/options.h"
#include "joint/driver.h"

namespace ondo {

enum class Engine { kFft, kExact };

// Decomposes x[0..n-1] (overwritten) with the engine's backend, counting
// extrema without listing them, reporting to `observer`: independent of every
// other decomposition, so that several may run side by side.  Its long
// scratch blocks are recycled from one IMF to the next (util/block_cache.h).
Decomposition decompose_signal(double *x, int n, const Options &options,
                               Engine engine, Observer &observer) noexcept;

// The same for the channels of x (n samples each, one after another)
// decomposed together (joint/driver.h) with the mask rule `rule`.
Decomposition decompose_channels(double *x, int n, int channels,
                                 const Options &options, Engine engine,
                                 Observer &observer, JointRule rule) noexcept;

}  // namespace ondo

#endif
