#include "analysis/hilbert.h"

#include <cmath>
#include <cstddef>

namespace ondo {

namespace {

constexpr double kTwoPi = 6.283185307179586476925286766559;

// The spectrum of the analytic signal, written into Z (n pairs) from x's
// half spectrum X (n/2 + 1 pairs), divided by n so that the inverse
// transform gives z itself: frequency 0 and, for even n, n/2 as they are,
// the other positive frequencies doubled, the negative ones (k > n/2) zero.
void analytic_spectrum(const double *X, int n, double *Z) {
  const double scale = 1.0 / n;
  for (int k = 0; k < n; ++k) {
    double weight = 0.0;
    if (k == 0 || 2 * k == n) {
      weight = scale;
    } else if (2 * k < n) {
      weight = 2.0 * scale;
    }
    Z[2 * k] = weight == 0.0 ? 0.0 : X[2 * k] * weight;
    Z[2 * k + 1] = weight == 0.0 ? 0.0 : X[2 * k + 1] * weight;
  }
}

}  // namespace

AnalyticSignal::AnalyticSignal(int n) noexcept : n_(n) {
  if (n < 2) return;
  half_ = heap_alloc<double>(2 * half_spectrum_length(n));
  if (!half_) return;
  z_ = heap_alloc<double>(2 * static_cast<std::size_t>(n));
}

bool AnalyticSignal::compute(const double *x) noexcept {
  if (!ready()) return false;
  double *z = z_.get();
  // A copy of x in z's first n doubles: the forward transform reads it
  // from there and writes the half spectrum beside it.
  for (int t = 0; t < n_; ++t) z[t] = x[t];
  if (!plans_.real_forward(n_, z, half_.get())) return false;
  analytic_spectrum(half_.get(), n_, z);
  return plans_.complex_transform(n_, Direction::kInverse, z, z);
}

bool AnalyticSignal::track(const double *x,
                           const InstantaneousTrack &out) noexcept {
  if (!compute(x)) return false;
  const double *z = z_.get();
  out.amplitude[0] = std::hypot(z[0], z[1]);
  out.phase[0] = std::atan2(z[1], z[0]);
  for (int t = 1; t < n_; ++t) {
    const double re = z[2 * t], im = z[2 * t + 1];
    const double re0 = z[2 * t - 2], im0 = z[2 * t - 1];
    out.amplitude[t] = std::hypot(re, im);
    out.phase[t] = out.phase[t - 1] +
                   std::atan2(im * re0 - re * im0, re * re0 + im * im0);
  }
  const double *phase = out.phase;
  out.frequency[0] = (phase[1] - phase[0]) / kTwoPi;
  for (int t = 1; t < n_ - 1; ++t)
    out.frequency[t] = (phase[t + 1] - phase[t - 1]) / (2.0 * kTwoPi);
  out.frequency[n_ - 1] = (phase[n_ - 1] - phase[n_ - 2]) / kTwoPi;
  return true;
}

}  // namespace ondo
