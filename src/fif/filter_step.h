// One IMF by spectral filtering, for the decomposition driver.
#ifndef ONDO_FIF_FILTER_STEP_H
#define ONDO_FIF_FILTER_STEP_H

#include "util/heap.h"
#include "ondo.h"

namespace ondo {

// Filters the IMF out of `signal` (n >= 2 doubles, taken over and released
// on every path) with `mask` (mask_len = 2h + 1 values, centre at h).
// On success returns the IMF (n doubles) and leaves the mask spectrum (the
// working length's worth of doubles) in `spectrum` for the driver to keep.
// On failure returns null with `spectrum` empty.  Writes min_index,
// min_value and iterations of `record` as they become known.
HeapArray<double> filter_imf(HeapArray<double> signal, int n,
                             const double *mask, int mask_len,
                             ImfNode &record,
                             HeapArray<double> &spectrum) noexcept;

}  // namespace ondo

#endif
