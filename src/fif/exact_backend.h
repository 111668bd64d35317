// The exact engine: the direct transforms and the powers by pow, in the
// stated order of operations, so that results are the same bits on every
// machine and at any thread count.
#ifndef ONDO_FIF_EXACT_BACKEND_H
#define ONDO_FIF_EXACT_BACKEND_H

#include "fif/backend.h"

namespace ondo {

// The transfer it prepares is the whole mask spectrum S lowered by its
// floor; each channel's iterates are kept side by side and the
// convergence test taken on their sums.
class ExactBackend final : public SpectralBackend {
 public:
  bool prepare(HeapArray<double> placed_mask, int N,
               const FilterControls &controls,
               Transfer &transfer) noexcept override;
  FilterStep apply(Transfer &transfer, ChannelBlocks &signals,
                   const FilterControls &controls,
                   ChannelBlocks &filtered) noexcept override;
  bool power_spectrum(const double *x, int n, double *power) noexcept override;
};

}  // namespace ondo

#endif
