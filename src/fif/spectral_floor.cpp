#include "fif/backend.h"

#include "util/parallel.h"

namespace ondo {

int spectral_floor_index(const double *S, int last) noexcept {
  int i = 0;
  while (i < last) {
    const double step = S[i + 1] - S[i];
    if (!(step < 0.0)) break;
    ++i;
  }
  return i;
}

void lower_spectrum(double *S, int count, double floor_value) noexcept {
  if (count <= 0) return;
  for_each_stretch(static_cast<std::size_t>(count),
                   [S, floor_value](std::size_t a, std::size_t b) {
    for (std::size_t j = a; j < b; ++j) S[j] = lowered(S[j], floor_value);
  });
}

}  // namespace ondo
