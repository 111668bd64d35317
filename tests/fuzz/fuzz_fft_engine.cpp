// The decomposition with the FFT engine on signals of any doubles, longer
// than the exact engine's target can afford (up to 2048 samples), with
// lengths of every factorisation.
//
// Input: bytes 0-1 the length (-1 .. 2048), byte 2 the IMF limit
// (-1 .. 12), byte 3 the sample encoding (as in fuzz_fif), then samples.
//
// Checks: those of decomposition_checks.h, and that the caller's extremum
// list is empty afterwards.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "decomposition_checks.h"
#include "fftw/fft_backend.h"
#include "fif/driver.h"
#include "fif/imf_chain.h"
#include "fuzz_input.h"

namespace {

constexpr int kMaxSamples = 2048;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
  fuzz::ByteReader in(data, size);
  const int n = in.u16() % (kMaxSamples + 2) - 1;
  const int limit = in.byte() % 14 - 1;
  const std::vector<double> input = fuzz::signal(in, n);

  // An exact-size copy, so that a read or write past the n samples is caught.
  double *x = static_cast<double *>(std::malloc(n > 0 ? n * sizeof(double) : 1));
  if (n > 0) std::memcpy(x, input.data(), n * sizeof(double));
  MaxMinList extrema{nullptr, 0};
  ondo::FftBackend fft;
  ondo::Decomposition d = ondo::extract_imfs(
      x, n, ondo::specified_options(limit), fft, nullptr, extrema);

  fuzz::check(extrema.positions == nullptr && extrema.count == 0,
              "extremum list not empty after the driver returned");
  fuzz::check_decomposition(d.head, d.count, limit, input, n, x);

  ondo::release_chain(d.head);
  std::free(x);
  return 0;
}
