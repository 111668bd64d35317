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

// The pieces of the exact engine's filter that a filter of several
// channels with one mask shares.

// Writes the floor of the mask spectrum S (N values) to the record and
// lowers S by it.
void lower_by_floor(double *S, int N, ImfNode &record) noexcept;

// out = X * (1 - S)^power, frequency by frequency (N complex values).
void filtered_spectrum(const double *X, const double *S, int N, int power,
                       double *out) noexcept;

// |A - B|^2 and |B|^2 over the N complex values of two iterates.
PowerStep spectrum_change(const double *A, const double *B, int N) noexcept;

}  // namespace ondo

#endif
