// The transforms a decomposition performs, timed alone in the R process
// that decomposes: bench/contention.R builds this with R CMD SHLIB from the
// library's own FFT sources and loads it.
//   .Call("time_transforms", N, count, threads): seconds taken by `count`
//   pairs of in-place real transforms of length N (the mask's spectrum and
//   the IMF's samples from its Hartley coefficients, as the FFT engine
//   takes them per IMF), planned first, on at most `threads` threads.
#include <R.h>
#include <Rinternals.h>

#include <chrono>
#include <vector>

#include "fftw/fftw.h"
#include "util/parallel.h"

namespace {

double seconds_of_pairs(int n, int pairs, int threads) {
  ondo::ThreadBudget budget(threads);
  ondo::FftPlans plans;
  const std::size_t doubles = 2 * ondo::half_spectrum_length(n);
  std::vector<double> a(doubles, 0.0), b(doubles, 0.0);
  for (int i = 0; i < n; ++i) a[i] = (i % 7) - 3.0;
  plans.real_forward(n, a.data(), a.data());
  plans.samples_from_hartley(n, a.data(), b.data());
  const auto start = std::chrono::steady_clock::now();
  for (int k = 0; k < pairs; ++k) {
    plans.real_forward(n, b.data(), b.data());
    plans.samples_from_hartley(n, b.data(), a.data());
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
      .count();
}

}  // namespace

extern "C" SEXP time_transforms(SEXP length, SEXP count, SEXP threads) {
  return Rf_ScalarReal(seconds_of_pairs(Rf_asInteger(length), Rf_asInteger(count),
                                        Rf_asInteger(threads)));
}
