// Direct-summation discrete Fourier transforms.  Every term forms its own
// angle from (f, s, n) and every product is rounded before it is added, so
// the results are reproducible bit for bit.
#include <cmath>

#include "heap.h"
#include "ondo.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

// The frequency index is multiplied by the constant first, then by the
// sample index, and the division by n comes last.
inline double angle(double signed_two_pi, int f, int s, int n) {
  return ((static_cast<double>(f) * signed_two_pi) * static_cast<double>(s)) /
         static_cast<double>(n);
}

double real_forward_term_sum(const double *x, int n, int f) {
  double sum = 0.0;
  for (int s = 0; s < n; ++s) {
    const double product = std::cos(angle(-kTwoPi, f, s, n)) * x[s];
    sum += product;
  }
  return sum;
}

}  // namespace

extern "C" double *realFFT(const double *x, int n) {
  if (!x || n <= 0) return nullptr;
  double *out = ondo::heap_zeroed<double>(n).release();
  if (!out) return nullptr;
  for (int f = 0; f < n; ++f) out[f] = real_forward_term_sum(x, n, f);
  return out;
}

extern "C" double *fft_dir(const double *x, int n) {
  if (!x || n <= 0) return nullptr;
  double *out = ondo::heap_zeroed<double>(2 * static_cast<std::size_t>(n)).release();
  if (!out) return nullptr;
  for (int f = 0; f < n; ++f) {
    double re = 0.0, im = 0.0;
    for (int s = 0; s < n; ++s) {
      double sn, cs;
      sincos(angle(-kTwoPi, f, s, n), &sn, &cs);
      const double re_term = cs * x[s];
      const double im_term = sn * x[s];
      re += re_term;
      im += im_term;
    }
    out[2 * static_cast<std::size_t>(f)] = re;
    out[2 * static_cast<std::size_t>(f) + 1] = im;
  }
  return out;
}

extern "C" double *fft_inv(const double *X, int n) {
  if (!X || n <= 0) return nullptr;
  double *out = ondo::heap_zeroed<double>(n).release();
  if (!out) return nullptr;
  for (int s = 0; s < n; ++s) {
    double sum = 0.0;
    for (int f = 0; f < n; ++f) {
      double sn, cs;
      sincos(angle(kTwoPi, f, s, n), &sn, &cs);
      const double re_part = cs * X[2 * static_cast<std::size_t>(f)];
      const double im_part = sn * X[2 * static_cast<std::size_t>(f) + 1];
      sum += re_part - im_part;
    }
    out[s] = sum / static_cast<double>(n);
  }
  return out;
}
