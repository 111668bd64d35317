// The decomposition driver on short signals (at most 64 samples: every
// IMF costs transforms of quadratic cost) of any doubles.
//
// Input: byte 0 the length (-1 .. 64), byte 1 the IMF limit (-1 .. 12),
// byte 2 the sample encoding (the three of fuzz_input.h, or a sum of up to
// three sinusoids whose frequencies and amplitudes follow), then samples.
//
// Checks: those of decomposition_checks.h, and that MaxMin is empty
// afterwards.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "decomposition_checks.h"
#include "fif/imf_chain.h"
#include "fuzz_input.h"
#include "ondo.h"

namespace {

constexpr int kMaxSamples = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
  fuzz::ByteReader in(data, size);
  const int n = in.byte() % (kMaxSamples + 2) - 1;
  const int limit = in.byte() % 14 - 1;
  const std::vector<double> input = fuzz::signal(in, n);

  // An exact-size copy, so that a read or write past the n samples is caught.
  double *x = static_cast<double *>(std::malloc(n > 0 ? n * sizeof(double) : 1));
  if (n > 0) std::memcpy(x, input.data(), n * sizeof(double));
  int nimf = limit;
  ImfNode head = FIF_v2_1(x, n, &nimf);

  fuzz::check(MaxMin.positions == nullptr && MaxMin.count == 0,
              "MaxMin not empty after the driver returned");
  fuzz::check_decomposition(head, nimf, limit, input, n, x);

  ondo::release_chain(head);
  std::free(x);
  return 0;
}
