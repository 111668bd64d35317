// The exact engine: the direct transforms and the powers by pow, in the
// stated order of operations, so that results are the same bits on every
// machine and at any thread count.
#ifndef ONDO_FIF_EXACT_BACKEND_H
#define ONDO_FIF_EXACT_BACKEND_H

#include "fif/backend.h"

namespace ondo {

class ExactBackend final : public SpectralBackend {
 public:
  HeapArray<double> filter(HeapArray<double> signal,
                           HeapArray<double> placed_mask, int N,
                           const FilterControls &controls,
                           ImfNode &record) noexcept override;
};

}  // namespace ondo

#endif
