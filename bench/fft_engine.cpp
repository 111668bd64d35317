// One decomposition of white noise by the native driver with the FFT (or
// the exact) engine, set up as fif() runs it (long blocks recycled, extrema
// counted without a list), in a process of its own so that the peak memory
// is the decomposition's:  bench_fft_engine <n> [fft|exact].
// Prints "seconds peak_MiB scratch_bytes_per_sample nimf": the elapsed
// time, the process's peak resident memory, and how far the decomposition
// raised that peak above what the signal and the IMFs it returns take,
// per sample.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fftw/fft_backend.h"
#include "fif/driver.h"
#include "fif/exact_backend.h"
#include "fif/imf_chain.h"
#include "util/block_cache.h"

namespace {

// The process's peak resident memory in bytes (VmHWM).
double peak_bytes() {
  FILE *f = std::fopen("/proc/self/status", "r");
  char line[256];
  double kib = 0;
  while (f && std::fgets(line, sizeof line, f))
    if (std::strncmp(line, "VmHWM:", 6) == 0) kib = std::atof(line + 6);
  if (f) std::fclose(f);
  return kib * 1024;
}

// Gaussian white noise from a fixed seed (Box-Muller on a 64-bit LCG).
std::vector<double> white_noise(int n) {
  std::vector<double> x(n);
  std::uint64_t state = 20261216;
  auto uniform = [&state] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return (static_cast<double>(state >> 11) + 0.5) / 9007199254740992.0;
  };
  for (int i = 0; i < n; ++i)
    x[i] = std::sqrt(-2 * std::log(uniform())) * std::cos(6.283185307179586 * uniform());
  return x;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s n [fft|exact]\n", argv[0]);
    return 2;
  }
  const int n = std::atoi(argv[1]);
  const bool exact = argc > 2 && std::strcmp(argv[2], "exact") == 0;
  std::vector<double> x = white_noise(n);
  const double before = peak_bytes();  // the signal and the process itself

  ondo::BlockCache long_blocks;
  ondo::FftBackend fft;
  ondo::ExactBackend direct;
  ondo::SpectralBackend &backend = exact ? static_cast<ondo::SpectralBackend &>(direct)
                                         : static_cast<ondo::SpectralBackend &>(fft);
  const auto start = std::chrono::steady_clock::now();
  ondo::Decomposition d = ondo::extract_imfs(
      x.data(), n, ondo::specified_options(ondo::kImfLimit), backend, nullptr);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double peak = peak_bytes();

  int records = 0;
  for (const ImfNode *r = &d.head; r; r = r->next)
    if (r->values) ++records;
  const double result = static_cast<double>(records) * n * sizeof(double);
  std::printf("%.3f %.1f %.1f %d\n", seconds, peak / 1048576.0,
              (peak - before - result) / n, d.count);
  ondo::release_chain(d.head);
  return 0;
}
