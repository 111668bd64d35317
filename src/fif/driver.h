// The decomposition driver with its controls, for the library's own
// callers.
#ifndef ONDO_FIF_DRIVER_H
#define ONDO_FIF_DRIVER_H

#include "fif/backend.h"
#include "fif/options.h"
#include "ondo.h"

namespace ondo {

struct Decomposition {
  ImfNode head;  // the chain, owned by the caller (release_chain)
  int count;     // IMF records at its head
};

// Decomposes x[0..n-1] (overwritten, as FIF_v2_1 does) with `options`,
// the spectral work done by `backend`.  `extrema` receives each extremum
// list as it is counted and is empty again on return; a list of the
// caller's own makes the call independent of every other decomposition.
// A stop asked for by `observer` ends the call as a failure does: the
// chain holds the IMFs completed so far.
Decomposition decompose(double *x, int n, const Options &options,
                        SpectralBackend &backend, Observer *observer,
                        MaxMinList &extrema) noexcept;

// The same decomposition with the extrema only counted, never listed: no
// list and no scratch for it, and independent of every other call.
Decomposition decompose(double *x, int n, const Options &options,
                        SpectralBackend &backend,
                        Observer *observer) noexcept;

// The decomposition with the specified controls, the exact backend and no
// observer, as FIF_v2_1 gives it (with the process-wide MaxMin as
// `extrema`): reads the IMF limit from *nimf and writes back the number of
// IMFs; returns the head of the chain.
ImfNode decompose_specified(double *x, int n, int *nimf,
                            MaxMinList &extrema) noexcept;

}  // namespace ondo

#endif
