// The filtering step on a single signal, as the tests of one IMF take it:
// the channel set of one, its copy handed over and its IMF handed back.
#ifndef ONDO_TEST_ONE_CHANNEL_H
#define ONDO_TEST_ONE_CHANNEL_H

#include <utility>

#include "fif/filter_step.h"

// filter_imf() on the one channel x[0..n-1], with `signal` its copy (or
// empty); the IMF, or null on failure.
inline ondo::HeapArray<double> filter_one(const double *x, ondo::HeapArray<double> signal,
                                          int n, const double *mask, int mask_len,
                                          ondo::SpectralBackend &backend,
                                          const ondo::FilterControls &controls,
                                          ImfNode &record) {
  ondo::ChannelBlocks signals, y;
  if (!signals.reset(1) || !y.reset(1)) return nullptr;
  signals[0] = std::move(signal);
  if (!ondo::filter_imf(x, n, signals, mask, mask_len, backend, controls, record, y))
    return nullptr;
  return std::move(y[0]);
}

#endif
