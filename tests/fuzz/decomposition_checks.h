// What every decomposition the fuzz targets run must satisfy, whichever
// engine computed it, and the signals they decode from the fuzzer's bytes.
#ifndef ONDO_FUZZ_DECOMPOSITION_CHECKS_H
#define ONDO_FUZZ_DECOMPOSITION_CHECKS_H

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_input.h"
#include "ondo.h"

namespace fuzz {

constexpr int kMaxIterations = 200;

inline std::vector<double> sinusoids(ByteReader &in, int n) {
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

// n samples in the encoding the next byte picks: one of fuzz_input.h's, or
// (mode 3) a sum of up to three sinusoids described by the bytes after it.
inline std::vector<double> signal(ByteReader &in, int n) {
  const uint8_t mode = in.byte();
  if (n <= 0) return {};
  if (mode % 4 == 3) return sinusoids(in, n);
  std::vector<double> x(n);
  for (double &v : x) v = in.sample(mode);
  return x;
}

inline double l1_norm(const std::vector<double> &x) {
  double s = 0.0;
  for (double v : x) s += std::fabs(v);
  return s;
}

inline bool all_finite(const std::vector<double> &x) {
  for (double v : x)
    if (!std::isfinite(v)) return false;
  return true;
}

inline bool zero_fields(const ImfNode &r) {
  return r.mask_length == 0.0 && r.min_index == 0 && r.min_value == 0.0 &&
         r.iterations == 0;
}

inline void check_imf_record(const ImfNode &r, int n) {
  check(r.values != nullptr && holds_exactly(r.values, n),
              "IMF record without n values");
  check(r.next != nullptr, "IMF record without a successor");
  check(r.iterations >= 1 && r.iterations <= kMaxIterations,
              "iterations outside 1 .. 200");
  check(r.mask_length >= 0.0 && r.mask_length == std::floor(r.mask_length),
              "mask half-length not a whole number");
  check(r.min_index >= 0, "negative floor index");
}

// The records of the chain, head first; stops one past count + 1 so that a
// longer chain is seen without walking it all.
inline std::vector<const ImfNode *> records(const ImfNode &head, int count) {
  std::vector<const ImfNode *> chain{&head};
  while (chain.back()->next && static_cast<int>(chain.size()) <= count + 1)
    chain.push_back(chain.back()->next);
  return chain;
}

inline void check_sum(const std::vector<const ImfNode *> &chain, int count, int n,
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
    check(std::fabs(sum - input[i]) <= slack,
                "IMFs and remainder do not add up to the input");
  }
}

// The checks of a decomposition of `input` (n samples, n <= 0 for none)
// with IMF limit `limit` that returned `head` and `count`, x being the
// working signal the driver left: the count is the number of IMF records,
// at most the limit; the chain has exactly count + 1 records; every IMF
// record has n values, a successor, 1 .. 200 iterations and a whole,
// non-negative mask half-length; the terminal record is a remainder record
// (n values) or an empty one, with its other fields zero; a signal of zero
// L1 norm is left untouched; the remainder is the working signal left in x
// multiplied back by the L1 norm, bit for bit; and for a finite signal with
// a remainder, the IMFs and the remainder add up to the input within the
// rounding of the subtractions.
inline void check_decomposition(const ImfNode &head, int count, int limit,
                                const std::vector<double> &input, int n,
                                const double *x) {
  check(count >= 0 && count <= (limit > 0 ? limit : 0),
        "count outside 0 .. limit");
  const std::vector<const ImfNode *> chain = records(head, count);
  check(static_cast<int>(chain.size()) == count + 1,
        "chain does not have count + 1 records");
  for (int k = 0; k < count; ++k) check_imf_record(*chain[k], n);

  const ImfNode &terminal = *chain[count];
  check(terminal.next == nullptr, "terminal record has a successor");
  check(zero_fields(terminal), "terminal record has fields set");
  const double norm = n > 0 ? l1_norm(input) : 0.0;
  if (n <= 0 || norm == 0.0) {
    check(count == 0 && !terminal.values, "no signal, yet a result");
    check(n <= 0 || std::memcmp(x, input.data(), n * sizeof(double)) == 0,
          "a signal of zero norm was modified");
  }
  if (terminal.values) {
    check(holds_exactly(terminal.values, n), "remainder without n values");
    for (int i = 0; i < n; ++i)
      check(same_double(terminal.values[i], x[i] * norm),
            "remainder is not the working signal times the norm");
    if (all_finite(input) && std::isfinite(norm))
      check_sum(chain, count, n, input, norm);
  }
}

}  // namespace fuzz

#endif
