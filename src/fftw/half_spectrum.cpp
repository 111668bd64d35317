#include "fftw/half_spectrum.h"

#include <algorithm>
#include <cstddef>

#include "fftw/fftw.h"
#include "util/parallel.h"

namespace ondo {

int half_spectrum_scan_end(int N) noexcept {
  return std::max(0, std::min(N - 2, N / 2));
}

namespace {

// The sums of a filter iteration are split into at most this many blocks,
// each summed in interleaved partial sums so that the additions need not
// wait for one another.
constexpr std::size_t kSumBlocks = 256;

// A frequency of an iteration is a few multiplications and additions: about
// a sixteenth of a term of the thread policy.
constexpr std::size_t kFrequenciesPerTerm = 16;

// B[k] *= T[k], adding the squared norms of the change and of the old B[k]
// to `diff` and `base`.  The change is B[k] (T[k] - 1), so its squared norm
// is that of B[k] times (T[k] - 1)^2.
inline void advance_one(double *B, const double *T, std::size_t k,
                        double &diff, double &base) noexcept {
  const double t = T[k];
  const double b_re = B[2 * k];
  const double b_im = B[2 * k + 1];
  const double b_norm = b_re * b_re + b_im * b_im;
  const double step = t - 1.0;
  diff += b_norm * (step * step);
  base += b_norm;
  B[2 * k] = b_re * t;
  B[2 * k + 1] = b_im * t;
}

// Frequencies from .. to - 1 in four interleaved partial sums (lane j takes
// from + j, from + j + 4, ...), added pairwise at the end.
PowerStep advance_block(double *B, const double *T, std::size_t from,
                        std::size_t to) noexcept {
  double d0 = 0.0, d1 = 0.0, d2 = 0.0, d3 = 0.0;
  double b0 = 0.0, b1 = 0.0, b2 = 0.0, b3 = 0.0;
  std::size_t k = from;
  for (; k + 4 <= to; k += 4) {
    advance_one(B, T, k, d0, b0);
    advance_one(B, T, k + 1, d1, b1);
    advance_one(B, T, k + 2, d2, b2);
    advance_one(B, T, k + 3, d3, b3);
  }
  if (k < to) advance_one(B, T, k, d0, b0);
  if (k + 1 < to) advance_one(B, T, k + 1, d1, b1);
  if (k + 2 < to) advance_one(B, T, k + 2, d2, b2);
  PowerStep s;
  s.diff = (d0 + d1) + (d2 + d3);
  s.base = (b0 + b1) + (b2 + b3);
  return s;
}

// advance_block over from .. to - 1 split into blocks laid out by the range
// alone, the blocks spread over threads and their sums added in order.
PowerStep advance_range(double *B, const double *T, std::size_t from,
                        std::size_t to) noexcept {
  if (to <= from) return PowerStep();
  const std::size_t count = to - from;
  const std::size_t block = (count + kSumBlocks - 1) / kSumBlocks;
  const long blocks = static_cast<long>((count + block - 1) / block);
  PowerStep partial[kSumBlocks];
#ifdef _OPENMP
#pragma omp parallel for schedule(static) num_threads(threads_for(count / kFrequenciesPerTerm))
#endif
  for (long b = 0; b < blocks; ++b) {
    const std::size_t start = from + static_cast<std::size_t>(b) * block;
    partial[b] = advance_block(B, T, start, std::min(to, start + block));
  }
  PowerStep total;
  for (long b = 0; b < blocks; ++b) {
    total.diff += partial[b].diff;
    total.base += partial[b].base;
  }
  return total;
}

}  // namespace

// Frequency 0 and, for even N, N/2 occur once in the whole spectrum; the
// frequencies between them twice (as k and N - k).
PowerStep advance_power(double *B, const double *T, int N) noexcept {
  const std::size_t H = half_spectrum_length(N);
  const bool has_nyquist = N % 2 == 0;
  const PowerStep twice = advance_range(B, T, 1, has_nyquist ? H - 1 : H);
  PowerStep once;
  advance_one(B, T, 0, once.diff, once.base);
  if (has_nyquist) advance_one(B, T, H - 1, once.diff, once.base);
  PowerStep total;
  total.diff = once.diff + 2.0 * twice.diff;
  total.base = once.base + 2.0 * twice.base;
  return total;
}

}  // namespace ondo
