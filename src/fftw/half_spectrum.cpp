#include "fftw/half_spectrum.h"

#include <algorithm>
#include <cstring>

#include "fftw/fftw.h"
#include "util/lanes.h"
#include "util/parallel.h"

namespace ondo {

int half_spectrum_scan_end(int N) noexcept {
  return std::max(0, std::min(N - 2, N / 2));
}

namespace {

// One power of one term (or of four, lane by lane): the change's squared
// norm p (t - 1)^2 and the iterate's p are added to the sums, and p is
// carried to the next power, p t^2.
template <class V>
inline void add_and_carry(V &power, const V &t, V &diff, V &base) noexcept {
  const V step = t - 1.0;
  diff += power * (step * step);
  base += power;
  power = power * (t * t);
}

// Four interleaved partial sums of the change and of the iterate, added
// pairwise at the end.
struct Lanes {
  Quad diff = Quad::all(0.0);
  Quad base = Quad::all(0.0);

  // One power of frequencies 0 .. count - 1 of a block (lane j taking
  // j, j + 4, ...).
  void advance(double *power, const double *T, std::size_t count) noexcept {
    // The sums in locals: stores through `power` could otherwise be taken
    // to reach the members, which would then go through memory each time.
    Quad d = diff, b = base;
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
      const Quad t = Quad::load(T + i);
      Quad p = Quad::load(power + i);
      add_and_carry(p, t, d, b);
      p.store(power + i);
    }
    if (i < count) {
      // The last few: the empty lanes hold p = 0 and t = 1, which add
      // exactly nothing to their sums.
      const Quad t = Quad::load(T + i, count - i, 1.0);
      Quad p = Quad::load(power + i, count - i, 0.0);
      add_and_carry(p, t, d, b);
      p.store(power + i, count - i);
    }
    diff = d;
    base = b;
  }

  PowerStep total() const noexcept {
    PowerStep s;
    s.diff = pairwise_sum(diff);
    s.base = pairwise_sum(base);
    return s;
  }
};

}  // namespace

bool PowerSums::allocate_moving(const double *T, std::size_t frequencies,
                                int spectra, std::size_t *starts) noexcept {
  moving_ = piece_starts(frequencies, [T](std::size_t a, std::size_t b) {
    std::size_t moving = 0;
    for (std::size_t k = a; k < b; ++k) moving += T[k] != 1.0;  // NaN included
    return moving;
  }, starts);
  spectra_ = spectra;
  blocks_ = (moving_ + kBlock - 1) / kBlock;
  const std::size_t count = static_cast<std::size_t>(spectra);
  power_ = heap_alloc<double>(count * moving_ + count);
  transfer_ = heap_alloc<double>(std::max<std::size_t>(1, moving_));
  partial_ = heap_alloc<PowerStep>(count * std::max<std::size_t>(1, blocks_) * kMaxPowers);
  return power_ && transfer_ && partial_;
}

// Task t is block t % blocks_ of spectrum t / blocks_.
void PowerSums::next_block(std::size_t task, int powers) noexcept {
  const std::size_t c = task / blocks_;
  const std::size_t from = (task % blocks_) * kBlock;
  const std::size_t count = std::min(kBlock, moving_ - from);
  double *power = power_.get() + c * moving_ + from;
  for (int p = 0; p < powers; ++p) {
    Lanes lanes;
    lanes.advance(power, transfer_.get() + from, count);
    partial_[task * kMaxPowers + p] = lanes.total();
  }
}

void PowerSums::next(int powers, PowerStep *out) noexcept {
  powers = std::max(1, std::min(powers, kMaxPowers));
  const std::size_t tasks = static_cast<std::size_t>(spectra_) * blocks_;
  // Each block's sums go to its own slots, whichever thread runs it.
  for_each_task(static_cast<int>(tasks),
                threads_for(spectra_ * moving_ * powers / kCheapStepsPerTerm),
                [this, powers](int t) { next_block(static_cast<std::size_t>(t), powers); });

  const double *still_base = power_.get() + static_cast<std::size_t>(spectra_) * moving_;
  for (int p = 0; p < powers; ++p) {
    out[p] = PowerStep{};
    for (int c = 0; c < spectra_; ++c) {
      PowerStep own;
      for (std::size_t b = 0; b < blocks_; ++b) {
        const std::size_t task = static_cast<std::size_t>(c) * blocks_ + b;
        own.add(partial_[task * kMaxPowers + p]);
      }
      own.base += still_base[c];
      out[p].add(own);
    }
  }
}

int converged_power(PowerSums &sums, const FilterControls &controls) noexcept {
  PowerStep steps[PowerSums::kMaxPowers];
  for (int F = 1;;) {
    const int powers = std::min(PowerSums::kMaxPowers, controls.max_iterations - F + 1);
    sums.next(powers, steps);
    for (int p = 0; p < powers; ++p, ++F)
      if (filter_converged(steps[p].diff, steps[p].base, F, controls)) return F;
    if (!controls.keep_going()) return 0;
  }
}

namespace {

// The filtered part and the residual of one frequency, given its filtered
// value y; the Hartley coefficients go to h[k] and h[N - k].
inline void put_split(double *B, std::size_t k, const Pair &y, int N,
                      double *h) noexcept {
  Pair b;
  std::memcpy(&b, B + 2 * k, sizeof b);
  b = b - y;
  std::memcpy(B + 2 * k, &b, sizeof b);
  h[k] = y[0] - y[1];
  if (k >= 1 && k <= static_cast<std::size_t>(N - 1) / 2) h[N - k] = y[0] + y[1];
}

// Frequencies in a group of split_power(): each is an independent chain of
// multiplications, and eight chains keep the multiplier busy where four
// wait on its latency.
constexpr std::size_t kSplitGroup = 8;

// Whether any of the group's factors from `from` differs from 1.
bool group_moves(const double *T, std::size_t from) noexcept {
  for (std::size_t j = 0; j < kSplitGroup; ++j)
    if (T[from + j] != 1.0) return true;
  return false;
}

// The kSplitGroup frequencies from `from` of split_power(), each chain
// exactly as a lone frequency's would be.
void split_group(double *B, const double *T, std::size_t from, int N, int F,
                 double *h) noexcept {
  Pair y[kSplitGroup], t[kSplitGroup];
  for (std::size_t j = 0; j < kSplitGroup; ++j) {
    std::memcpy(&y[j], B + 2 * (from + j), sizeof y[j]);
    t[j] = Pair{T[from + j], T[from + j]};
  }
  // A factor of exactly 1 changes no bit: a group with a moving frequency
  // multiplies its still ones too, and a still group is left as it is.
  // (Written out: a loop over the group is not unrolled at -O2, and its
  // chains would then go through memory.)
  if (group_moves(T, from))
    for (int f = 0; f < F; ++f) {
      y[0] = y[0] * t[0];
      y[1] = y[1] * t[1];
      y[2] = y[2] * t[2];
      y[3] = y[3] * t[3];
      y[4] = y[4] * t[4];
      y[5] = y[5] * t[5];
      y[6] = y[6] * t[6];
      y[7] = y[7] * t[7];
    }
  for (std::size_t j = 0; j < kSplitGroup; ++j) put_split(B, from + j, y[j], N, h);
}

// One frequency of split_power().
void split_one(double *B, const double *T, std::size_t k, int N, int F,
               double *h) noexcept {
  Pair y;
  std::memcpy(&y, B + 2 * k, sizeof y);
  const double t = T[k];
  if (t != 1.0)
    for (int f = 0; f < F; ++f) y = y * t;
  put_split(B, k, y, N, h);
}

}  // namespace

void split_power(double *B, const double *T, int N, int F, double *h) noexcept {
  const std::size_t H = half_spectrum_length(N);
  const std::size_t grouped = H / kSplitGroup * kSplitGroup;
  for_each_task(static_cast<int>((grouped + kPointwiseChunk - 1) / kPointwiseChunk),
                threads_for(H * F / kCheapStepsPerTerm), [=](int t) {
    const std::size_t from = static_cast<std::size_t>(t) * kPointwiseChunk;
    const std::size_t to = std::min(grouped, from + kPointwiseChunk);
    for (std::size_t k = from; k < to; k += kSplitGroup) split_group(B, T, k, N, F, h);
  });
  for (std::size_t k = grouped; k < H; ++k) split_one(B, T, k, N, F, h);
}

}  // namespace ondo
