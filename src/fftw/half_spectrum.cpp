#include "fftw/half_spectrum.h"

#include <algorithm>

#include "fftw/fftw.h"
#include "util/parallel.h"

namespace ondo {

int half_spectrum_scan_end(int N) noexcept {
  return std::max(0, std::min(N - 2, N / 2));
}

namespace {

// The frequencies strictly between 0 and N/2, which occur twice in the
// whole spectrum: 1 .. end - 1.
std::size_t interior_end(int N) noexcept {
  const std::size_t H = half_spectrum_length(N);
  return N % 2 == 0 ? H - 1 : H;
}

inline double squared_norm(const double *B, std::size_t k) noexcept {
  return B[2 * k] * B[2 * k] + B[2 * k + 1] * B[2 * k + 1];
}

// B[k] *= T[k], adding the squared norms of the change and of the old B[k]
// to `diff` and `base`.  The change is B[k] (T[k] - 1), so its squared norm
// is that of B[k] times (T[k] - 1)^2.
inline void advance_one(double *B, const double *T, std::size_t k,
                        double &diff, double &base) noexcept {
  const double t = T[k];
  const double b_norm = squared_norm(B, k);
  const double step = t - 1.0;
  diff += b_norm * (step * step);
  base += b_norm;
  B[2 * k] = B[2 * k] * t;
  B[2 * k + 1] = B[2 * k + 1] * t;
}

// Four interleaved partial sums of diff and base, added pairwise at the end.
struct Lanes {
  double d0 = 0.0, d1 = 0.0, d2 = 0.0, d3 = 0.0;
  double b0 = 0.0, b1 = 0.0, b2 = 0.0, b3 = 0.0;

  // Frequencies from .. to - 1, lane j taking from + j, from + j + 4, ...
  void advance(double *B, const double *T, std::size_t from,
               std::size_t to) noexcept {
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
  }

  PowerStep total() const noexcept {
    PowerStep s;
    s.diff = (d0 + d1) + (d2 + d3);
    s.base = (b0 + b1) + (b2 + b3);
    return s;
  }
};

}  // namespace

bool FilterIteration::start(const double *B, const double *T, int N) noexcept {
  N_ = N;
  const std::size_t end = interior_end(N);
  // The runs of interior frequencies whose T is not exactly 1 (NaN
  // included), counted, then listed.
  run_count_ = 0;
  for (std::size_t k = 1; k < end; ++k)
    if (T[k] != 1.0 && (k == 1 || T[k - 1] == 1.0)) ++run_count_;
  runs_ = heap_alloc<std::size_t>(std::max<std::size_t>(1, 2 * run_count_));
  if (!runs_) return false;
  std::size_t r = 0;
  moving_ = 0;
  double still[4] = {0.0, 0.0, 0.0, 0.0};
  for (std::size_t k = 1; k < end; ++k) {
    if (T[k] == 1.0) {
      still[k % 4] += squared_norm(B, k);
      continue;
    }
    if (k == 1 || T[k - 1] == 1.0) runs_[2 * r++] = k;
    if (k + 1 == end || T[k + 1] == 1.0) runs_[2 * r - 1] = k + 1;
    ++moving_;
  }
  still_base_ = (still[0] + still[1]) + (still[2] + still[3]);

  // Blocks of equal numbers of moving frequencies, each starting where the
  // one before ended.
  block_size_ = std::max<std::size_t>(1, (moving_ + kBlocks - 1) / kBlocks);
  blocks_ = (moving_ + block_size_ - 1) / block_size_;
  Cursor at;
  for (std::size_t b = 0; b < blocks_; ++b) {
    block_start_[b] = at;
    for (std::size_t left = block_size_; left > 0 && at.run < run_count_;) {
      const std::size_t in_run = runs_[2 * at.run + 1] - runs_[2 * at.run] - at.offset;
      const std::size_t taken = std::min(left, in_run);
      left -= taken;
      at.offset += taken;
      if (at.offset == runs_[2 * at.run + 1] - runs_[2 * at.run]) at = Cursor{at.run + 1, 0};
    }
  }
  return true;
}

PowerStep FilterIteration::advance_block(double *B, const double *T,
                                         std::size_t b) const noexcept {
  Lanes lanes;
  Cursor at = block_start_[b];
  for (std::size_t left = block_size_; left > 0 && at.run < run_count_; at = Cursor{at.run + 1, 0}) {
    const std::size_t from = runs_[2 * at.run] + at.offset;
    const std::size_t to = std::min(runs_[2 * at.run + 1], from + left);
    lanes.advance(B, T, from, to);
    left -= to - from;
  }
  return lanes.total();
}

PowerStep FilterIteration::advance(double *B, const double *T) const noexcept {
  PowerStep partial[kBlocks];
  const long blocks = static_cast<long>(blocks_);
  // Blocks go out a few at a time, so that a paused thread holds up few of
  // them; each block's sums go to its own slot, whichever thread runs it.
#ifdef _OPENMP
#pragma omp parallel for schedule(dynamic, 4) num_threads(threads_for(moving_ / kCheapStepsPerTerm))
#endif
  for (long b = 0; b < blocks; ++b)
    partial[b] = advance_block(B, T, static_cast<std::size_t>(b));
  PowerStep twice;
  for (long b = 0; b < blocks; ++b) {
    twice.diff += partial[b].diff;
    twice.base += partial[b].base;
  }
  twice.base += still_base_;

  PowerStep once;
  advance_one(B, T, 0, once.diff, once.base);
  if (N_ % 2 == 0 && N_ > 0) advance_one(B, T, half_spectrum_length(N_) - 1, once.diff, once.base);
  PowerStep total;
  total.diff = once.diff + 2.0 * twice.diff;
  total.base = once.base + 2.0 * twice.base;
  return total;
}

}  // namespace ondo
