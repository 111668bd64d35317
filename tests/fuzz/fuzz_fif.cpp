// The decomposition driver on short signals (at most 64 samples: every
// IMF costs transforms of quadratic cost) of any doubles.
//
// Input: byte 0 the length (-1 .. 64), byte 1 the IMF limit (-1 .. 12),
// byte 2 the sample encoding (the three of fuzz_input.h, or a sum of up to
// three sinusoids whose frequencies and amplitudes follow), then samples.
//
// Checks: the count written back is the number of IMF records, at most the
// limit; the chain has exactly count + 1 records; every IMF record has n
// values, a successor, 1 .. 200 iterations and a whole, non-negative mask
// half-length; the terminal record is a remainder record (n values) or an
// empty one, with its other fields zero; MaxMin is empty afterwards; a
// signal of zero L1 norm is left untouched; the remainder is the working
// signal left in x multiplied back by the L1 norm, bit for bit; and for a
// finite signal with a remainder, the IMFs and the remainder add up to the
// input within the rounding of the subtractions.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fif/imf_chain.h"
#include "fuzz_input.h"
#include "ondo.h"

namespace {

constexpr int kMaxSamples = 64;
constexpr int kMaxIterations = 200;

std::vector<double> sinusoids(fuzz::ByteReader &in, int n) {
  std::vector<double> x(n, 0.0);
  const int components = in.byte() % 3 + 1;
  for (int c = 0; c < components; ++c) {
    const double frequency = in.byte() / 8.0;
    const double amplitude = static_cast<int8_t>(in.byte());
    const double phase = in.byte() / 40.0;
    for (int i = 0; i < n; ++i)
      x[i] += amplitude * std::sin(6.283185307179586 * frequency * i / n + phase);
  }
  return x;
}

std::vector<double> signal(fuzz::ByteReader &in, int n) {
  const uint8_t mode = in.byte();
  if (n <= 0) return {};
  if (mode % 4 == 3) return sinusoids(in, n);
  std::vector<double> x(n);
  for (double &v : x) v = in.sample(mode);
  return x;
}

double l1_norm(const std::vector<double> &x) {
  double s = 0.0;
  for (double v : x) s += std::fabs(v);
  return s;
}

bool all_finite(const std::vector<double> &x) {
  for (double v : x)
    if (!std::isfinite(v)) return false;
  return true;
}

bool zero_fields(const ImfNode &r) {
  return r.mask_length == 0.0 && r.min_index == 0 && r.min_value == 0.0 &&
         r.iterations == 0;
}

void check_imf_record(const ImfNode &r, int n) {
  fuzz::check(r.values != nullptr && fuzz::holds_exactly(r.values, n),
              "IMF record without n values");
  fuzz::check(r.next != nullptr, "IMF record without a successor");
  fuzz::check(r.iterations >= 1 && r.iterations <= kMaxIterations,
              "iterations outside 1 .. 200");
  fuzz::check(r.mask_length >= 0.0 && r.mask_length == std::floor(r.mask_length),
              "mask half-length not a whole number");
  fuzz::check(r.min_index >= 0, "negative floor index");
}

// The records of the chain, head first; stops one past count + 1 so that a
// longer chain is seen without walking it all.
std::vector<const ImfNode *> records(const ImfNode &head, int count) {
  std::vector<const ImfNode *> chain{&head};
  while (chain.back()->next && static_cast<int>(chain.size()) <= count + 1)
    chain.push_back(chain.back()->next);
  return chain;
}

void check_sum(const std::vector<const ImfNode *> &chain, int count, int n,
               const std::vector<double> &input, double norm) {
  const double *remainder = chain[count]->values;
  for (int i = 0; i < n; ++i) {
    double sum = 0.0, magnitude = std::fabs(input[i]) + std::fabs(remainder[i]);
    for (int k = 0; k < count; ++k) {
      sum += chain[k]->values[i];
      magnitude += std::fabs(chain[k]->values[i]);
    }
    sum += remainder[i];
    // Each subtraction from the working signal rounds, as do the division
    // by the norm and the multiplications back.  In the subnormal range a
    // rounding costs up to one subnormal step: in the normalised signal
    // (times the norm) and in the results themselves.
    const double slack = 8.0 * (count + 2) * DBL_EPSILON * magnitude +
                         4.0 * (count + 2) * DBL_TRUE_MIN * (norm + 1.0);
    fuzz::check(std::fabs(sum - input[i]) <= slack,
                "IMFs and remainder do not add up to the input");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
  fuzz::ByteReader in(data, size);
  const int n = in.byte() % (kMaxSamples + 2) - 1;
  const int limit = in.byte() % 14 - 1;
  const std::vector<double> input = signal(in, n);

  // An exact-size copy, so that a read or write past the n samples is caught.
  double *x = static_cast<double *>(std::malloc(n > 0 ? n * sizeof(double) : 1));
  if (n > 0) std::memcpy(x, input.data(), n * sizeof(double));
  int nimf = limit;
  ImfNode head = FIF_v2_1(x, n, &nimf);
  const int count = nimf;

  fuzz::check(MaxMin.positions == nullptr && MaxMin.count == 0,
              "MaxMin not empty after the driver returned");
  fuzz::check(count >= 0 && count <= (limit > 0 ? limit : 0),
              "count outside 0 .. limit");
  const std::vector<const ImfNode *> chain = records(head, count);
  fuzz::check(static_cast<int>(chain.size()) == count + 1,
              "chain does not have count + 1 records");
  for (int k = 0; k < count; ++k) check_imf_record(*chain[k], n);

  const ImfNode &terminal = *chain[count];
  fuzz::check(terminal.next == nullptr, "terminal record has a successor");
  fuzz::check(zero_fields(terminal), "terminal record has fields set");
  const double norm = n > 0 ? l1_norm(input) : 0.0;
  if (n <= 0 || norm == 0.0) {
    fuzz::check(count == 0 && !terminal.values, "no signal, yet a result");
    fuzz::check(n <= 0 || std::memcmp(x, input.data(), n * sizeof(double)) == 0,
                "a signal of zero norm was modified");
  }
  if (terminal.values) {
    fuzz::check(fuzz::holds_exactly(terminal.values, n),
                "remainder without n values");
    for (int i = 0; i < n; ++i)
      fuzz::check(fuzz::same_double(terminal.values[i], x[i] * norm),
                  "remainder is not the working signal times the norm");
    if (all_finite(input) && std::isfinite(norm))
      check_sum(chain, count, n, input, norm);
  }

  ondo::release_chain(head);
  std::free(x);
  return 0;
}
