// One IMF by spectral filtering, for the decomposition driver.
#ifndef ONDO_FIF_FILTER_STEP_H
#define ONDO_FIF_FILTER_STEP_H

#include "fif/backend.h"
#include "fif/working_length.h"
#include "ondo.h"
#include "util/heap.h"

namespace ondo {

// Filters the IMF out of the signal x (n >= 2 doubles, only read) with
// `mask` (mask_len = 2h + 1 values, centre at h): the signal is repeated
// when the mask is longer than it, the mask placed around index 0, the
// spectral work done by `backend`, and the central repetition cut out.
// `signal` is a copy of x for the backend, taken over and released on every
// path; it may be null when backend.holds_residual().  Returns the IMF (n
// doubles), or null on failure.  Writes min_index, min_value and iterations
// of `record` as they become known.
HeapArray<double> filter_imf(const double *x, HeapArray<double> signal, int n,
                             const double *mask, int mask_len,
                             SpectralBackend &backend,
                             const FilterControls &controls,
                             ImfNode &record) noexcept;

// The pieces of filter_imf() that a filter of several channels with one
// mask shares.

// r copies of the signal, end to end.
HeapArray<double> periodic_extension(const double *signal, int n,
                                     int r) noexcept;

// N zeros receiving the mask's centre at index 0, its right half after it
// and its left half wrapped round to the end, so that P[j] = P[N - j].
HeapArray<double> placed_mask(const double *mask, int mask_len,
                              int N) noexcept;

// Moves the central one of r repetitions to the front and shrinks the array
// to it; if the heap refuses, the larger array stays and its first n values
// are the result.
HeapArray<double> central_repetition(HeapArray<double> y, int n,
                                     int r) noexcept;

}  // namespace ondo

#endif
