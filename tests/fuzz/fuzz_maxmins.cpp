// Extremum finder on any signal of 0 to a few thousand samples with any
// tolerance.
//
// Input: byte 0 picks the tolerance (the driver's 1e-11, 0, a negative one,
// NaN, infinity or 8 raw bytes), byte 1 the sample encoding, the rest are
// the samples.
//
// Checks: positions lie in 0 .. n-2 in ascending order (duplicates may
// repeat), the block holds exactly `count` of them, at most one per scan step;
// the input is left as it was; the negated signal gives the same positions,
// since negation swaps maxima and minima and changes no rounding.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "fuzz_input.h"
#include "ondo.h"

namespace {

double pick_tolerance(fuzz::ByteReader &in) {
  switch (in.byte() % 6) {
    case 0: return 1e-11;
    case 1: return 0.0;
    case 2: return -1e-3;
    case 3: return std::numeric_limits<double>::quiet_NaN();
    case 4: return std::numeric_limits<double>::infinity();
    default: return in.raw_double();
  }
}

void check_list(const MaxMinList &list, unsigned int n) {
  fuzz::check(list.count >= 0, "negative count");
  if (list.count == 0) {
    fuzz::check(list.positions == nullptr, "empty list with a block");
    return;
  }
  fuzz::check(n >= 2, "positions for fewer than two samples");
  fuzz::check(static_cast<unsigned int>(list.count) <= n - 1,
              "more positions than scan steps");
  fuzz::check(fuzz::holds_exactly(list.positions, list.count),
              "block size differs from count");
  for (int k = 0; k < list.count; ++k) {
    const int p = list.positions[k];
    fuzz::check(p >= 0 && static_cast<unsigned int>(p) <= n - 2,
                "position outside 0 .. n-2");
    fuzz::check(k == 0 || list.positions[k - 1] <= p, "positions not sorted");
  }
}

bool same_positions(const MaxMinList &a, const MaxMinList &b) {
  return a.count == b.count &&
         (a.count == 0 ||
          std::memcmp(a.positions, b.positions, a.count * sizeof(int)) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
  fuzz::ByteReader in(data, size);
  const double tol = pick_tolerance(in);
  const uint8_t mode = in.byte();
  std::vector<double> x;
  while (in.remaining() > 0 && x.size() < 4096) x.push_back(in.sample(mode));
  const unsigned int n = static_cast<unsigned int>(x.size());

  const MaxMinList none = Maxmins_v3_8(nullptr, n, tol);
  fuzz::check(none.positions == nullptr && none.count == 0,
              "a null signal gives positions");
  if (n == 0) return 0;

  // An exact-size heap copy, so that any read past the n samples is caught.
  double *samples = static_cast<double *>(std::malloc(n * sizeof(double)));
  std::memcpy(samples, x.data(), n * sizeof(double));

  const MaxMinList list = Maxmins_v3_8(samples, n, tol);
  check_list(list, n);
  fuzz::check(std::memcmp(samples, x.data(), n * sizeof(double)) == 0,
              "input modified");

  for (unsigned int i = 0; i < n; ++i) samples[i] = -x[i];
  const MaxMinList mirrored = Maxmins_v3_8(samples, n, tol);
  check_list(mirrored, n);
  fuzz::check(same_positions(list, mirrored),
              "negated signal gives other positions");

  std::free(list.positions);
  std::free(mirrored.positions);
  std::free(samples);
  return 0;
}
