// What the IMFs leave of a signal: each sample less the sum of the IMFs at
// that sample, summed from 0 in the order of the IMFs.  Every residual of
// a signal or of channels that the library hands to R is taken here.
#ifndef ONDO_HOST_RESIDUAL_H
#define ONDO_HOST_RESIDUAL_H

#include <cstddef>

#include "util/parallel.h"

namespace ondo {

// out[i] = x[i] - (0 + imfs[0][i * step] + ... + imfs[count - 1][i * step])
// for i < length, the sum kept in a Sum (double for the decomposition's
// own results, long double where R's rowSums() is matched) and added in
// that order at every sample, so the bits are the same on any number of
// threads.
template <class Sum>
void subtract_imfs(const double *x, const double *const *imfs, int count,
                   std::size_t step, std::size_t length, double *out) noexcept {
  for_each_stretch(length, [=](std::size_t a, std::size_t b) {
    for (std::size_t i = a; i < b; ++i) {
      Sum sum = 0;
      for (int k = 0; k < count; ++k) sum += imfs[k][i * step];
      out[i] = x[i] - static_cast<double>(sum);
    }
  });
}

}  // namespace ondo

#endif
