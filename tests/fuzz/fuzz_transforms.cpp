// The three direct transforms on short sequences of any doubles.
//
// Input: byte 0 the length (-2 .. 61), byte 1 the sample encoding, then the
// samples (a complex sequence for the inverse transform takes 2n of them).
//
// Checks: a null input or a length of 0 or less gives null; otherwise the
// result block holds exactly n values (n pairs for fft_dir), each equal bit
// for bit to the textbook sum: every term's angle from ((f·(±2π))·s)/n,
// every product rounded, sums from 0.0 in index order, zero terms included;
// the input is left as it was.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_input.h"
#include "ondo.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

double angle(double signed_two_pi, int f, int s, int n) {
  return ((static_cast<double>(f) * signed_two_pi) * static_cast<double>(s)) /
         static_cast<double>(n);
}

double plain_real_forward(const std::vector<double> &x, int n, int f) {
  double sum = 0.0;
  for (int s = 0; s < n; ++s) {
    const double term = std::cos(angle(-kTwoPi, f, s, n)) * x[s];
    sum += term;
  }
  return sum;
}

void plain_complex_forward(const std::vector<double> &x, int n, int f,
                           double &re, double &im) {
  re = 0.0;
  im = 0.0;
  for (int s = 0; s < n; ++s) {
    double sn, cs;
    sincos(angle(-kTwoPi, f, s, n), &sn, &cs);
    const double re_term = cs * x[s];
    const double im_term = sn * x[s];
    re += re_term;
    im += im_term;
  }
}

double plain_inverse(const std::vector<double> &X, int n, int s) {
  double sum = 0.0;
  for (int f = 0; f < n; ++f) {
    double sn, cs;
    sincos(angle(kTwoPi, f, s, n), &sn, &cs);
    const double re_part = cs * X[2 * f];
    const double im_part = sn * X[2 * f + 1];
    sum += re_part - im_part;
  }
  return sum / static_cast<double>(n);
}

double *exact_copy(const std::vector<double> &v) {
  double *p = static_cast<double *>(std::malloc(v.size() * sizeof(double)));
  std::memcpy(p, v.data(), v.size() * sizeof(double));
  return p;
}

void check_refusals(int n) {
  fuzz::check(!realFFT(nullptr, n) && !fft_dir(nullptr, n) &&
                  !fft_inv(nullptr, n),
              "a null input gives a result");
  const double one[2] = {1.0, 0.0};
  if (n <= 0)
    fuzz::check(!realFFT(one, n) && !fft_dir(one, n) && !fft_inv(one, n),
                "a length of 0 or less gives a result");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
  fuzz::ByteReader in(data, size);
  const int n = in.byte() % 64 - 2;
  const uint8_t mode = in.byte();
  check_refusals(n);
  if (n <= 0) return 0;

  std::vector<double> x(2 * static_cast<std::size_t>(n));
  for (double &v : x) v = in.sample(mode);
  const std::vector<double> real_part(x.begin(), x.begin() + n);
  double *x_p = exact_copy(real_part);
  double *X_p = exact_copy(x);

  double *r = realFFT(x_p, n);
  double *c = fft_dir(x_p, n);
  double *y = fft_inv(X_p, n);
  fuzz::check(r && fuzz::holds_exactly(r, n), "realFFT block");
  fuzz::check(c && fuzz::holds_exactly(c, 2 * static_cast<std::size_t>(n)),
              "fft_dir block");
  fuzz::check(y && fuzz::holds_exactly(y, n), "fft_inv block");
  for (int k = 0; k < n; ++k) {
    fuzz::check(fuzz::same_double(r[k], plain_real_forward(real_part, n, k)),
                "realFFT differs from the textbook sum");
    double re, im;
    plain_complex_forward(real_part, n, k, re, im);
    fuzz::check(fuzz::same_double(c[2 * k], re) &&
                    fuzz::same_double(c[2 * k + 1], im),
                "fft_dir differs from the textbook sum");
    fuzz::check(fuzz::same_double(y[k], plain_inverse(x, n, k)),
                "fft_inv differs from the textbook sum");
  }
  fuzz::check(std::memcmp(x_p, real_part.data(), n * sizeof(double)) == 0 &&
                  std::memcmp(X_p, x.data(), x.size() * sizeof(double)) == 0,
              "input modified");

  std::free(r);
  std::free(c);
  std::free(y);
  std::free(x_p);
  std::free(X_p);
  return 0;
}
