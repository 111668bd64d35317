// Why two engines stopped the filter iteration of one IMF at different
// powers: the convergence ratio |X (1-S)^F - X (1-S)^(F-1)|^2 / |X (1-S)^(F-1)|^2
// of that IMF, computed in long double from the exact engine's residual
// before it, for every power F in a range.
//   bench_convergence_ratios <signal: raw doubles> <imf, from 1> <F from> <F to>
// Prints each engine's floor and iterations for that IMF, then one line per
// F: the ratio, its distance from the tolerance 0.001 relative to it, and
// the share of the residual's energy the filter still passes.  A ratio
// within rounding of the tolerance, or a passed share down at the level of
// a double transform's rounding errors, is a decision rounding makes.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "fif/driver.h"
#include "fftw/fft_backend.h"
#include "fif/exact_backend.h"
#include "fif/imf_chain.h"
#include "fif/working_length.h"
#include "mask/mask.h"
#include "mask/prefilter_table.h"
#include "ondo.h"

namespace {

using Long = long double;
constexpr Long kTwoPi = 6.283185307179586476925286766559L;

std::vector<double> read_signal(const char *path) {
  std::vector<double> x;
  FILE *f = std::fopen(path, "rb");
  double v;
  while (f && std::fread(&v, sizeof v, 1, f) == 1) x.push_back(v);
  if (f) std::fclose(f);
  return x;
}

// Record `imf - 1` (from 0) of the exact decomposition stopped after
// `limit` IMFs.
ImfNode record_of(const std::vector<double> &signal, int limit, int imf,
                  std::vector<double> &values,
                  ondo::SpectralBackend &&backend = ondo::ExactBackend()) {
  MaxMinList extrema{nullptr, 0};
  std::vector<double> x = signal;
  ondo::Decomposition d = ondo::extract_imfs(
      x.data(), static_cast<int>(x.size()), ondo::specified_options(limit),
      backend, nullptr, extrema);
  const ImfNode *r = &d.head;
  for (int k = 0; k < imf - 1 && r; ++k) r = r->next;
  const ImfNode record = r ? *r : ImfNode{};
  if (r && r->values) values.assign(r->values, r->values + x.size());
  ondo::release_chain(d.head);
  return record;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s signal.bin imf F_from F_to\n", argv[0]);
    return 2;
  }
  const std::vector<double> signal = read_signal(argv[1]);
  const int imf = std::atoi(argv[2]);
  const int from = std::atoi(argv[3]), to = std::atoi(argv[4]);
  // Stopped before IMF `imf`, the decomposition leaves the residual in
  // that record; run on, the record holds the IMF's mask half-length.
  std::vector<double> residual, unused;
  record_of(signal, imf - 1, imf, residual);
  const double mask_length = record_of(signal, imf, imf, unused).mask_length;
  if (residual.empty()) {
    std::fprintf(stderr, "no residual before IMF %d\n", imf);
    return 1;
  }
  const int n = static_cast<int>(signal.size());
  int M = 0;
  double *mask = ondo::get_mask(ondo::prefilter_table, ondo::kPrefilterLength,
                         mask_length, &M, 1e-11);
  const int N = n * ondo::repetition_count(n, M);
  std::vector<Long> placed(N, 0), x(N);
  const int h = M / 2;
  for (int j = 0; j <= h; ++j) placed[j] = mask[h + j];
  for (int j = 0; j < h; ++j) placed[N - h + j] = mask[j];
  std::free(mask);
  for (int i = 0; i < N; ++i) x[i] = residual[i % n];

  // S, the mask's spectrum, and |X|^2, the residual's power spectrum.
  std::vector<Long> S(N), P(N);
  for (int k = 0; k < N; ++k) {
    Long s = 0, re = 0, im = 0;
    for (int j = 0; j < N; ++j) {
      const Long angle = kTwoPi * static_cast<Long>((static_cast<long long>(k) * j) % N) / N;
      s += placed[j] * std::cos(angle);
      re += x[j] * std::cos(angle);
      im -= x[j] * std::sin(angle);
    }
    S[k] = s;
    P[k] = re * re + im * im;
  }
  int i = 0;
  while (i < N - 2 && S[i + 1] - S[i] < 0) ++i;
  const Long floor_value = S[i];
  for (Long &s : S) s = s - floor_value < 0 ? 0 : s - floor_value;

  std::printf("IMF %d: mask half-length %g, working length %d, floor index %d\n",
              imf, mask_length, N, i);
  for (int k = 0; k <= i + 2 && k < N; ++k)
    std::printf("  S[%d] = %.19Lg\n", k, S[k] + floor_value);
  const ImfNode e = record_of(signal, imf, imf, unused);
  const ImfNode f = record_of(signal, imf, imf, unused, ondo::FftBackend());
  std::printf("exact engine: floor index %d, floor %.17g, %d iterations\n",
              e.min_index, e.min_value, e.iterations);
  std::printf("FFT engine:   floor index %d, floor %.17g, %d iterations\n",
              f.min_index, f.min_value, f.iterations);
  // How much of the residual's energy the filter still passes at F: where
  // it falls to the level of a double transform's rounding errors (about
  // N (1e-16)^2 of the whole), the ratio is decided by rounding.
  Long energy = 0;
  for (int k = 0; k < N; ++k) energy += P[k];
  std::printf("%5s %26s %16s %16s\n", "F", "ratio", "(ratio-tol)/tol",
              "passed/energy");
  for (int F = from; F <= to; ++F) {
    Long diff = 0, base = 0;
    for (int k = 0; k < N; ++k) {
      const Long w = std::pow(1 - S[k], static_cast<Long>(F - 1));
      base += P[k] * w * w;
      diff += P[k] * w * w * S[k] * S[k];
    }
    const Long ratio = diff / base;
    std::printf("%5d %26.19Lg %16.3Le %16.3Le\n", F, ratio,
                (ratio - 0.001L) / 0.001L, base / energy);
  }
  return 0;
}
