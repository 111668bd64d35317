/*
 * Finds where a spectrum first stops falling, and rewrites a spectrum in place from such a floor
 * value, each element independently of the others.
 */
#include "fif/backend.h"

#include "util/parallel.h"

namespace ondo {

SpectralFloor spectral_floor(const double *S, int last) noexcept {
  int i = 0;
  while (i < last) {
    const double step = S[i + 1] - S[i];
    // Negated so that a NaN step also ends the walk; equal neighbours end it too: 5, 3, 3 gives
    // index 1.
    if (!(step < 0.0)) break;
    ++i;
  }
  return SpectralFloor{i, S[i]};
}

void lower_spectrum(double *S, std::size_t count, double floor_value) noexcept {
  for_each_stretch(count, [S, floor_value](std::size_t a, std::size_t b) {
    for (std::size_t j = a; j < b; ++j) S[j] = lowered(S[j], floor_value);
  });
}

void transfer_from_spectrum(double *S, std::size_t count,
                            double floor_value) noexcept {
  for_each_stretch(count, [S, floor_value](std::size_t a, std::size_t b) {
    for (std::size_t j = a; j < b; ++j) S[j] = 1.0 - lowered(S[j], floor_value);
  });
}

}  // namespace ondo
