// The mask builder with any half-length (NaN, infinities, negative and huge
// ones included) and any tolerance, on the prefilter table or on a small
// arbitrary table.
//
// Input: byte 0 picks the table (even: the prefilter table; odd: a table of
// 1 .. 32 entries, made symmetric and/or non-negative by bits of byte 0,
// whose values follow the sample encoding in byte 1 and the length in
// byte 2); then a byte picking the kind of half-length and its bytes, then
// a byte picking the tolerance.
//
// Checks: a refused call (negative or NaN half-length, too short a table
// for the interpolating regime, ...) leaves out_len untouched; a mask has
// the odd length of its regime and a block of exactly that size; it is
// exactly symmetric in the interpolating regime and within the last bits
// in the others when the table is symmetric; it is non-negative when the
// table is; the bar-chart regimes keep the table's total, the interpolating
// one has unit L1 norm unless already within the tolerance; half-length m
// of an odd table gives the table back, half-length 0 its plain sum.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "fuzz_input.h"
#include "mask/prefilter_table.h"
#include "ondo.h"

namespace {

// Interpolated halves above this are not tried: the mask would take
// gigabytes (and longer ones are refused before anything is allocated).
constexpr double kLargestTriedHalf = 100000.0;
constexpr int kUntouched = -12345;

struct Table {
  std::vector<double> values;
  bool symmetric;
  bool non_negative;
};

Table pick_table(fuzz::ByteReader &in) {
  const uint8_t kind = in.byte();
  if (kind % 2 == 0)
    return {std::vector<double>(ondo::prefilter_table,
                                ondo::prefilter_table + ondo::kPrefilterLength),
            true, true};
  const bool symmetric = kind & 2;
  const bool non_negative = kind & 4;
  const uint8_t mode = in.byte();
  const int n = in.byte() % 32 + 1;
  std::vector<double> t(n);
  for (double &v : t) {
    v = in.sample(mode);
    if (non_negative) v = std::fabs(v);
  }
  if (symmetric)
    for (int j = 0; j < n / 2; ++j) t[n - 1 - j] = t[j];
  // A table holding NaN is neither symmetric nor non-negative in any
  // checkable sense.
  for (double v : t)
    if (std::isnan(v)) return {t, false, false};
  return {t, symmetric, non_negative};
}

double pick_half_length(fuzz::ByteReader &in, double m) {
  switch (in.byte() % 8) {
    case 0: return in.raw_double();
    case 1: return static_cast<double>(in.u16() % 12402);  // whole, <= m
    case 2: return in.u16() / 16.0;                         // with a fraction
    case 3: return m + in.byte() / 4.0;                     // around m
    case 4: return -static_cast<double>(in.byte()) / 2.0 - 0.5;
    default: {
      static const double special[] = {
          std::numeric_limits<double>::quiet_NaN(),
          std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity(),
          -0.0, 0.0, 1.0, 0.5, DBL_MIN, std::nextafter(m, 0.0),
          std::nextafter(m, INFINITY), 2147483647.0, 2147483648.0,
          1073741825.0, 1e300, DBL_MAX};
      return special[in.byte() % (sizeof special / sizeof *special)];
    }
  }
}

double pick_tolerance(fuzz::ByteReader &in) {
  switch (in.byte() % 6) {
    case 0: return 1e-11;
    case 1: return 0.0;
    case 2: return -1.0;
    case 3: return std::numeric_limits<double>::quiet_NaN();
    case 4: return std::numeric_limits<double>::infinity();
    default: return in.raw_double();
  }
}

struct Magnitudes {
  double sum_abs = 0.0;
  double max_abs = 0.0;
  bool moderate = true;  // finite, and far from overflowing when summed
};

Magnitudes magnitudes(const std::vector<double> &t) {
  Magnitudes g;
  for (double v : t) {
    g.sum_abs += std::fabs(v);
    g.max_abs = std::fmax(g.max_abs, std::fabs(v));
    if (!(std::fabs(v) <= 1e100)) g.moderate = false;
  }
  return g;
}

double plain_sum(const double *v, std::size_t n) {
  double s = 0.0;
  for (std::size_t j = 0; j < n; ++j) s += v[j];
  return s;
}

// Length of the mask for L, or 0 when the call must be refused.
long expected_length(double L, const std::vector<double> &t) {
  const double m = (static_cast<double>(t.size()) - 1) * 0.5;
  if (L < 0.0) return 0;
  if (std::isnan(L) || L > m) {
    if (t.size() < 3 || !(std::floor(L) >= 1.0 && std::floor(L) <= 1073741824.0))
      return 0;
    return 2 * static_cast<long>(std::floor(L)) - 1;
  }
  if (L == std::floor(L)) return 2 * static_cast<long>(L) + 1;
  return 2 * static_cast<long>(std::floor(L)) + 3;
}

void check_bar_chart_mask(const double *mask, int len, double L,
                          const Table &table) {
  const std::vector<double> &t = table.values;
  const Magnitudes g = magnitudes(t);
  const double N = static_cast<double>(t.size());
  // Sub-interval ends carry a rounding error of about N ulps, each value a
  // sum of up to N bars; among subnormal values each rounding costs up to
  // one subnormal step.
  const double slack = 16.0 * DBL_EPSILON * (N * g.max_abs + g.sum_abs) +
                       4.0 * (N + 2) * DBL_TRUE_MIN;
  if (table.symmetric && g.moderate)
    for (int j = 0; j < len / 2; ++j)
      fuzz::check(std::fabs(mask[j] - mask[len - 1 - j]) <= slack,
                  "bar-chart mask not symmetric");
  if (g.moderate)
    fuzz::check(std::fabs(plain_sum(mask, len) - plain_sum(t.data(), t.size())) <=
                    slack * len,
                "bar-chart mask does not keep the table's total");
  if (L == 0.0)
    fuzz::check(fuzz::same_double(mask[0], plain_sum(t.data(), t.size())),
                "half-length 0 is not the table's sum");
  if (t.size() % 2 == 1 && L == (N - 1) * 0.5)
    for (int j = 0; j < len; ++j)
      fuzz::check(mask[j] == t[j] || (std::isnan(mask[j]) && std::isnan(t[j])),
                  "half-length m does not give the table back");
}

void check_interpolated_mask(const double *mask, int len, double tolerance,
                             const Table &table) {
  for (int j = 0; j < len / 2; ++j)
    fuzz::check(fuzz::same_double(mask[j], mask[len - 1 - j]),
                "interpolated mask not exactly symmetric");
  const Magnitudes g = magnitudes(table.values);
  // Points beyond the last knot of an even table are extrapolated, and may
  // fall below zero.
  const bool interpolated_only = table.values.size() % 2 == 1;
  if (!g.moderate || !table.non_negative || !interpolated_only) return;
  double l1 = 0.0;
  for (int j = 0; j < len; ++j) l1 += std::fabs(mask[j]);
  if (!std::isnan(tolerance))
    fuzz::check(std::fabs(l1 - 1.0) <=
                    std::fmax(tolerance, 16.0 * DBL_EPSILON * len),
                "interpolated mask's L1 norm is not 1");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
  fuzz::ByteReader in(data, size);
  const Table table = pick_table(in);
  const std::vector<double> &t = table.values;
  const int N = static_cast<int>(t.size());
  const double m = (N - 1) * 0.5;
  const double L = pick_half_length(in, m);
  const double tolerance = pick_tolerance(in);
  if (L > m && std::floor(L) > kLargestTriedHalf &&
      std::floor(L) <= 2147483647.0)
    return 0;

  // An exact-size copy, so that a read past the table is caught.
  double *table_p = static_cast<double *>(std::malloc(N * sizeof(double)));
  std::memcpy(table_p, t.data(), N * sizeof(double));
  int len = kUntouched;
  double *mask = getMask(table_p, N, L, &len, tolerance);
  const long expected = expected_length(L, t);
  fuzz::check(std::memcmp(table_p, t.data(), N * sizeof(double)) == 0,
              "table modified");
  std::free(table_p);

  if (!mask) {
    // A zero L1 norm in the interpolating regime is the one refusal that
    // comes after the length is known.
    fuzz::check(len == kUntouched || (len == expected && expected > 0 &&
                                      (L > m || std::isnan(L))),
                "a refused call wrote out_len");
    fuzz::check(expected == 0 || L > m || std::isnan(L),
                "a bar-chart mask was refused");
    return 0;
  }
  fuzz::check(expected > 0, "a mask for a call that must be refused");
  fuzz::check(len == expected, "mask length differs from its regime's");
  fuzz::check(len % 2 == 1, "mask length is even");
  fuzz::check(fuzz::holds_exactly(mask, len), "mask block of the wrong size");
  if (table.non_negative && (L <= m || N % 2 == 1))
    for (int j = 0; j < len; ++j)
      fuzz::check(!(mask[j] < 0.0), "negative mask value");
  if (L > m || std::isnan(L))
    check_interpolated_mask(mask, len, tolerance, table);
  else
    check_bar_chart_mask(mask, len, L, table);
  std::free(mask);
  return 0;
}
