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
// and within a block into this many interleaved partial sums (so that the
// additions need not wait for one another).
constexpr std::size_t kSumBlocks = 256;
constexpr std::size_t kLanes = 4;

// A frequency of an iteration is a few multiplications and additions: about
// a sixteenth of a term of the thread policy.
constexpr std::size_t kFrequenciesPerTerm = 16;

// B[k] *= T[k], adding the squared norms of the change and of the old B[k]
// to *diff and *base.
inline void advance_one(double *B, const double *T, std::size_t k,
                        double *diff, double *base) noexcept {
  const double t = T[k];
  const double b_re = B[2 * k];
  const double b_im = B[2 * k + 1];
  const double a_re = b_re * t;
  const double a_im = b_im * t;
  const double d_re = a_re - b_re;
  const double d_im = a_im - b_im;
  *diff += d_re * d_re + d_im * d_im;
  *base += b_re * b_re + b_im * b_im;
  B[2 * k] = a_re;
  B[2 * k + 1] = a_im;
}

// Frequencies from .. to - 1: lane j sums the frequencies from + j,
// from + j + kLanes, ..., and the lanes are added pairwise at the end.
PowerStep advance_block(double *B, const double *T, std::size_t from,
                        std::size_t to) noexcept {
  double diff[kLanes] = {0.0, 0.0, 0.0, 0.0};
  double base[kLanes] = {0.0, 0.0, 0.0, 0.0};
  std::size_t k = from;
  for (; k + kLanes <= to; k += kLanes)
    for (std::size_t j = 0; j < kLanes; ++j)
      advance_one(B, T, k + j, &diff[j], &base[j]);
  for (std::size_t j = 0; k < to; ++k, ++j)
    advance_one(B, T, k, &diff[j], &base[j]);
  PowerStep s;
  s.diff = (diff[0] + diff[1]) + (diff[2] + diff[3]);
  s.base = (base[0] + base[1]) + (base[2] + base[3]);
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
  advance_one(B, T, 0, &once.diff, &once.base);
  if (has_nyquist) advance_one(B, T, H - 1, &once.diff, &once.base);
  PowerStep total;
  total.diff = once.diff + 2.0 * twice.diff;
  total.base = once.base + 2.0 * twice.base;
  return total;
}

}  // namespace ondo
