// Why "predict" rounds its extended length as it does: FFTW's real
// transform, as the FFT engine plans it, over every product of 2, 3, 5 and
// 7 in three ranges of lengths, on one thread.  Prints each length's
// factors, its best time of three and its time per n log2 n relative to the
// median of its range, marking the lengths the rounding may take (even,
// with at most four factors 7), then the median of each kind.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "fftw/fftw.h"
#include "util/heap.h"

namespace {

struct Length {
  long n;
  int powers[4];  // of 2, 3, 5, 7
  double ms = 0.0;
  double relative = 0.0;
  bool taken() const { return powers[0] >= 1 && powers[3] <= 4; }
};

std::vector<Length> smooth_lengths(long from, long to) {
  std::vector<Length> out;
  for (long n = from; n <= to; ++n) {
    Length l{n, {0, 0, 0, 0}};
    long rest = n;
    const long primes[4] = {2, 3, 5, 7};
    for (int p = 0; p < 4; ++p)
      while (rest % primes[p] == 0) rest /= primes[p], ++l.powers[p];
    if (rest == 1) out.push_back(l);
  }
  return out;
}

double best_ms(long n) {
  ondo::FftPlans plans;
  ondo::HeapArray<double> x = ondo::heap_alloc<double>(2 * (n / 2 + 1));
  double best = 1e300;
  for (int run = 0; run < 3; ++run) {
    for (long i = 0; i < n; ++i) x[i] = std::sin(0.001 * static_cast<double>(i));
    const auto start = std::chrono::steady_clock::now();
    plans.real_forward(static_cast<int>(n), x.get(), x.get());
    const std::chrono::duration<double, std::milli> took =
        std::chrono::steady_clock::now() - start;
    if (run > 0) best = std::min(best, took.count());  // the first plans
  }
  return best;
}

double median(std::vector<double> v) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  const long ranges[][2] = {{100000, 115000}, {1000000, 1100000}, {3000000, 3200000}};
  std::vector<double> taken, passed;
  std::printf("%9s %3s %3s %3s %3s %9s %9s %s\n", "n", "2^", "3^", "5^", "7^", "ms",
              "relative", "taken");
  for (const auto &range : ranges) {
    std::vector<Length> lengths = smooth_lengths(range[0], range[1]);
    std::vector<double> per_term;
    for (Length &l : lengths) {
      l.ms = best_ms(l.n);
      per_term.push_back(l.ms / (static_cast<double>(l.n) * std::log2(static_cast<double>(l.n))));
    }
    const double mid = median(per_term);
    for (std::size_t i = 0; i < lengths.size(); ++i) {
      Length &l = lengths[i];
      l.relative = per_term[i] / mid;
      (l.taken() ? taken : passed).push_back(l.relative);
      std::printf("%9ld %3d %3d %3d %3d %9.3f %9.2f %s\n", l.n, l.powers[0], l.powers[1],
                  l.powers[2], l.powers[3], l.ms, l.relative, l.taken() ? "yes" : "");
    }
  }
  std::printf("relative time per n log2 n, median (range): taken %.2f (%.2f-%.2f), "
              "passed over %.2f (%.2f-%.2f)\n",
              median(taken), *std::min_element(taken.begin(), taken.end()),
              *std::max_element(taken.begin(), taken.end()), median(passed),
              *std::min_element(passed.begin(), passed.end()),
              *std::max_element(passed.begin(), passed.end()));
}
