// One IMF by spectral filtering on fast transforms.
#ifndef ONDO_FFTW_FFT_FILTER_H
#define ONDO_FFTW_FFT_FILTER_H

#include "fftw/fftw.h"
#include "ondo.h"
#include "util/heap.h"

namespace ondo {

// The IMF of `signal` (n >= 2 doubles, taken over and released on every
// path) filtered with `mask` (mask_len = 2h + 1 values, centre at h), or
// null when an allocation or a plan fails.  Writes min_index, min_value and
// iterations of `record` as they become known.
HeapArray<double> fft_filter_imf(HeapArray<double> signal, int n,
                                 const double *mask, int mask_len,
                                 ImfNode &record, FftPlans &plans) noexcept;

}  // namespace ondo

#endif
