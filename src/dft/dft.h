// The direct transforms, for the library's own use (the exported realFFT,
// fft_dir and fft_inv are these with no observer), computed in blocks of
// outputs so that a long transform can be stopped between blocks.
#ifndef ONDO_DFT_DFT_H
#define ONDO_DFT_DFT_H

#include "util/observer.h"

namespace ondo {

// N doubles: sum of x[s] cos(2 pi f s / n) over s, for f = 0 .. n-1.
double *real_dft(const double *x, int n, Observer *observer) noexcept;
// N (re, im) pairs: the forward transform of the real x.
double *forward_dft(const double *x, int n, Observer *observer) noexcept;
// N doubles: the real part of the inverse transform of X, divided by n.
double *inverse_dft(const double *X, int n, Observer *observer) noexcept;

}  // namespace ondo

#endif
