// One IMF by spectral filtering, for the decomposition driver.
#ifndef ONDO_FIF_FILTER_STEP_H
#define ONDO_FIF_FILTER_STEP_H

#include "fif/backend.h"
#include "fif/working_length.h"
#include "ondo.h"
#include "util/heap.h"

namespace ondo {

// Filters one IMF out of each channel of x (signals.count() channels of
// n >= 2 doubles, one after another, only read) with `mask` (mask_len =
// 2h + 1 values, centre at h): the channels are repeated alike when the
// mask is longer than them, the mask placed around index 0 and prepared by
// `backend` once for all, the spectral work of every channel done by it
// with one power, and the central repetitions cut out.  signals[c] is a
// copy of channel c for the backend, taken over and released on every
// path; it may be empty when backend.holds_residual().  Leaves channel c's
// IMF (n doubles) in y[c]; false on failure.  Writes min_index, min_value
// and iterations of `record` as they become known.
bool filter_imf(const double *x, int n, ChannelBlocks &signals,
                const double *mask, int mask_len, SpectralBackend &backend,
                const FilterControls &controls, ImfNode &record,
                ChannelBlocks &y) noexcept;

// filter_imf() for a backend that builds_masks(): the mask of half-length
// L built by the backend on its own spectra, each channel of `signals`
// (as filter_imf() takes them, never repeated) filtered with it.
bool filter_imf_built(double L, ChannelBlocks &signals, SpectralBackend &backend,
                      const FilterControls &controls, ImfNode &record,
                      ChannelBlocks &y) noexcept;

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
