// The direct transforms alone at n = 4096: milliseconds per call and
// nanoseconds per term (one term per pair of a frequency and a sample) at
// one thread and at all threads, with the speed-up measured in the same run.
// The threads are the library's own: each call runs under a thread budget,
// as a call from R does.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "dft/dft.h"
#include "util/parallel.h"

namespace {

// The functions behind the exported realFFT, fft_dir and fft_inv, which
// call them with no observer; called directly, they need nothing else of
// the library.
using Transform = double *(*)(const double *, int, ondo::Observer *);
using Clock = std::chrono::steady_clock;

constexpr int kLength = 4096;

std::vector<double> test_signal(int len) {
  std::vector<double> x(len);
  for (int i = 0; i < len; ++i) x[i] = std::sin(0.001 * i * i) + 0.3 * std::cos(0.05 * i);
  return x;
}

// A placed mask: 2h + 1 non-zero values around index 0, zeros elsewhere.
std::vector<double> placed_mask(int n, int h) {
  std::vector<double> p(n, 0.0);
  for (int j = 0; j <= h; ++j) p[j] = p[(n - j) % n] = 1.0 / (1 + j);
  return p;
}

// Best of a few calls, in seconds.
double seconds_per_call(Transform t, const std::vector<double> &in, int threads) {
  const ondo::ThreadBudget budget(threads);
  double best = 1e300;
  for (int rep = 0; rep < 3; ++rep) {
    const auto start = Clock::now();
    double *out = t(in.data(), kLength, nullptr);
    const double s = std::chrono::duration<double>(Clock::now() - start).count();
    std::free(out);
    if (s < best) best = s;
  }
  return best;
}

struct Case {
  const char *name;
  Transform transform;
  std::vector<double> input;
  double terms;
};

}  // namespace

int main() {
  const int all = ondo::default_threads();
  const int h = kLength / 16;
  const std::vector<Case> cases = {
      {"realFFT (dense input)", ondo::real_dft, test_signal(kLength), double(kLength) * kLength},
      {"realFFT (placed mask, 2h+1 = 513)", ondo::real_dft, placed_mask(kLength, h),
       double(kLength) * (2 * h + 1)},
      {"fft_dir", ondo::forward_dft, test_signal(kLength), double(kLength) * kLength},
      {"fft_inv", ondo::inverse_dft, test_signal(2 * kLength), double(kLength) * kLength},
  };
  std::printf("transforms at n = %d, %d cores\n", kLength, all);
  std::printf("%-36s %12s %12s %12s %12s %9s\n", "transform", "ms (1 thr)",
              "ns/term", "ms (all)", "ns/term", "speed-up");
  for (const Case &c : cases) {
    const double one = seconds_per_call(c.transform, c.input, 1);
    const double many = seconds_per_call(c.transform, c.input, all);
    std::printf("%-36s %12.1f %12.2f %12.1f %12.2f %8.2fx\n", c.name, one * 1e3,
                one * 1e9 / c.terms, many * 1e3, many * 1e9 / c.terms, one / many);
  }
  return 0;
}
