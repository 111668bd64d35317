/*
 * Checks ten routines that return malloc'd arrays of quadrature nodes, five on a fixed interval
 * and five mapped to given ends. A shared table drives the error tests, which run each routine
 * under R's error capture and an allocation probe. The value tests copy each array into a vector,
 * free it, and compare it bit for bit with nodes recomputed here in a set order of operations, so
 * even a harmless-looking reordering of the arithmetic can fail them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "harness/alloc_probe.h"
#include "harness/r_session.h"
#include "ondo.h"

namespace {

constexpr double kPi = 3.141592653589793;

// Comparing bytes tells 0.0 from -0.0, which == would not.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Calls one of the routines with n and keeps what it returned.
using Nodes = std::function<double *(int n)>;

// Takes ownership of p, which must be a malloc'd block of at least n doubles.
std::vector<double> take(double *p, int n) {
  std::vector<double> v(p, p + n);
  std::free(p);
  return v;
}

std::vector<double> nodes_of(const Nodes &rule, int n) { return take(rule(n), n); }

void expect_same_bits(const std::vector<double> &got,
                      const std::vector<double> &want, const std::string &what) {
  // The assertion leaves this helper on a size mismatch, so the loop below can't read past the end
  // of want.
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t k = 0; k < got.size(); ++k)
    EXPECT_TRUE(same_bits(got[k], want[k]))
        << what << " node " << k << ": " << got[k] << " vs " << want[k];
}

// The cosine of (numerator * pi) / denominator, product first.
double cosine_of(int numerator, int denominator) {
  return std::cos((numerator * kPi) / denominator);
}

double mapped(double c, double a, double b) { return ((c * (b - a)) + (b + a)) * 0.5; }

struct Rule {
  // The line naming the routine in its error report, compared exactly, newline included.
  const char *routine_line;
  Nodes call;
};

// Both ends and their sum and difference are exact in binary, and the interval is not symmetric
// about 0, so swapped ends would show.
const double kA = -0.75, kB = 2.5;

const std::vector<Rule> &all_rules() {
  static const std::vector<Rule> rules = {
      {"CC_ABSCISSA - Fatal error\n", cc_abscissas},
      {"CC_ABSCISSAS_AB - Fatal error\n", [](int n) { return cc_abscissas_ab(kA, kB, n); }},
      {"F1_ABSCISSAS - Fatal error\n", f1_abscissas},
      {"F1_ABSCISSAS_AB - Fatal error\n", [](int n) { return f1_abscissas_ab(kA, kB, n); }},
      {"F2_ABSCISSAS - Fatal error\n", f2_abscissas},
      {"F2_ABSCISSAS_AB - Fatal error\n", [](int n) { return f2_abscissas_ab(kA, kB, n); }},
      {"NCC_ABSCISSAS - Fatal error\n", ncc_abscissas},
      {"NCC_ABSCISSAS_AB - Fatal error\n", [](int n) { return ncc_abscissas_ab(kA, kB, n); }},
      {"NCO_ABSCISSAS - Fatal error\n", nco_abscissas},
      {"NCO_ABSCISSAS_AB - Fatal error\n", [](int n) { return nco_abscissas_ab(kA, kB, n); }},
  };
  return rules;
}

TEST(Abscissas, NoNodesIsReportedThroughRWithoutAllocating) {
  for (const Rule &rule : all_rules()) {
    // The last value is the smallest int, written as a difference because 2147483648 doesn't fit
    // an int.
    for (int n : {0, -1, -2147483647 - 1}) {
      alloc_probe::FailureScope probe;
      const auto out = r_session::capture([&] { rule.call(n); });
      EXPECT_TRUE(out.raised_error) << rule.routine_line;
      EXPECT_EQ(out.error_message, "ONDO: fatal error");
      EXPECT_EQ(out.error_stream, std::string("\n") + rule.routine_line + "  N < 1.\n");
      // The count must be refused before any memory is asked for, not after.
      EXPECT_EQ(probe.calls(), 0) << rule.routine_line;
    }
  }
}

TEST(Abscissas, FailedAllocationIsReportedThroughR) {
  for (const Rule &rule : all_rules()) {
    // Fails the first allocation; n = 3 is a valid count, so the routine gets past its check of n
    // and reaches it.
    alloc_probe::FailureScope probe(0);
    const auto out = r_session::capture([&] { rule.call(3); });
    EXPECT_TRUE(probe.fired()) << rule.routine_line;
    EXPECT_TRUE(out.raised_error) << rule.routine_line;
    EXPECT_EQ(out.error_message, "ONDO: fatal error");
    EXPECT_EQ(out.error_stream, std::string("\n") + rule.routine_line +
                                    "  Unable to allocate the result.\n");
    EXPECT_EQ(alloc_probe::live_blocks(), 0u) << rule.routine_line;
  }
}

// Every node as its rule forms it, for several n, bit for bit.
struct Formula {
  const char *name;
  Nodes call;
  // Gives the expected node k, from 0, of an n-node rule.
  std::function<double(int n, int k)> node;
};

TEST(Abscissas, GeneralNodesFollowTheirFormulasBitForBit) {
  const double a = kA, b = kB;
  // The numerators fall as k grows, so the cosines rise. For n = 3, the cc nodes are the cosines
  // of 2pi/2, pi/2 and 0, while f1 uses 5pi/6, 3pi/6 and pi/6, and f2 uses 3pi/4, 2pi/4 and pi/4.
  const std::vector<Formula> formulas = {
      {"cc", cc_abscissas, [](int n, int k) { return cosine_of(n - 1 - k, n - 1); }},
      {"cc_ab", [&](int n) { return cc_abscissas_ab(a, b, n); },
       [&](int n, int k) { return mapped(cosine_of(n - 1 - k, n - 1), a, b); }},
      {"f1", f1_abscissas, [](int n, int k) { return cosine_of(2 * n - 1 - 2 * k, 2 * n); }},
      {"f1_ab", [&](int n) { return f1_abscissas_ab(a, b, n); },
       [&](int n, int k) { return mapped(cosine_of(2 * n - 1 - 2 * k, 2 * n), a, b); }},
      {"f2", f2_abscissas, [](int n, int k) { return cosine_of(n - k, n + 1); }},
      {"f2_ab", [&](int n) { return f2_abscissas_ab(a, b, n); },
       [&](int n, int k) { return mapped(cosine_of(n - k, n + 1), a, b); }},
      {"ncc", ncc_abscissas,
       [](int n, int k) { return (double(k) - double(n - 1 - k)) / double(n - 1); }},
      {"ncc_ab", [&](int n) { return ncc_abscissas_ab(a, b, n); },
       [&](int n, int k) {
         // Weights the two ends by the steps to the opposite one: for n = 3 and k = 1 both weigh
         // 1, and the sum is halved.
         const double from_a = double(n - 1 - k) * a, from_b = double(k) * b;
         return (from_a + from_b) / double(n - 1);
       }},
      {"nco", nco_abscissas,
       [](int n, int k) { return (double(k + 1) - double(n - k)) / double(n + 1); }},
      {"nco_ab", [&](int n) { return nco_abscissas_ab(a, b, n); },
       [&](int n, int k) {
         // The ends themselves are not nodes here: for n = 3 the weights of b are 1, 2 and 3 out
         // of 4.
         const double from_a = double(n - k) * a, from_b = double(k + 1) * b;
         return (from_a + from_b) / double(n + 1);
       }},
  };
  for (const Formula &f : formulas) {
    // Counts above the special cases of n = 1 and n = 2.
    for (int n : {3, 4, 7, 16, 33}) {
      std::vector<double> want(n);
      for (int k = 0; k < n; ++k) want[k] = f.node(n, k);
      expect_same_bits(nodes_of(f.call, n), want, std::string(f.name) + " n=" + std::to_string(n));
    }
  }
}

struct Exact {
  const char *what;
  std::vector<double> got;
  std::vector<double> want;
};

TEST(Abscissas, SmallCountsAndExactNodes) {
  // With these ends mid is 0.875, exactly.
  const double a = kA, b = kB, mid = (b + a) * 0.5;
  // Some expected values are exact where a computed cosine would not be: f2(2) must give -0.5 and
  // 0.5, though the cosines of 2pi/3 and pi/3 round to neighbouring doubles.
  const std::vector<Exact> cases = {
      {"cc(1)", nodes_of(cc_abscissas, 1), {0.0}},
      {"cc(2)", nodes_of(cc_abscissas, 2), {-1.0, 1.0}},
      {"f1(1)", nodes_of(f1_abscissas, 1), {0.0}},
      {"f1(2)", nodes_of(f1_abscissas, 2), {cosine_of(3, 4), cosine_of(1, 4)}},
      {"f2(1)", nodes_of(f2_abscissas, 1), {0.0}},
      {"f2(2)", nodes_of(f2_abscissas, 2), {-0.5, 0.5}},
      {"ncc(1)", nodes_of(ncc_abscissas, 1), {0.0}},
      {"ncc(3)", nodes_of(ncc_abscissas, 3), {-1.0, 0.0, 1.0}},
      {"nco(1)", nodes_of(nco_abscissas, 1), {0.0}},
      {"nco(3)", nodes_of(nco_abscissas, 3), {-0.5, 0.0, 0.5}},
      {"cc_ab(1)", take(cc_abscissas_ab(a, b, 1), 1), {mid}},
      {"f1_ab(1)", take(f1_abscissas_ab(a, b, 1), 1), {mid}},
      {"ncc_ab(1)", take(ncc_abscissas_ab(a, b, 1), 1), {mid}},
      {"nco_ab(1)", take(nco_abscissas_ab(a, b, 1), 1), {mid}},
      // The _ab f2 member has no special cases: the mapped cosines of pi/2,
      // and of 2pi/3 and pi/3.
      {"f2_ab(1)", take(f2_abscissas_ab(a, b, 1), 1), {mapped(cosine_of(1, 2), a, b)}},
      {"f2_ab(-1,1,2)", take(f2_abscissas_ab(-1, 1, 2), 2),
       {mapped(cosine_of(2, 3), -1, 1), mapped(cosine_of(1, 3), -1, 1)}},
      {"cc_ab(2)", take(cc_abscissas_ab(a, b, 2), 2), {a, b}},
  };
  for (const Exact &c : cases) expect_same_bits(c.got, c.want, c.what);
}

TEST(Abscissas, MiddleClenshawCurtisNodeIsTheComputedCosine) {
  const auto nodes = nodes_of(cc_abscissas, 5);
  // Node 2 of 5 has the angle 2pi/4. The double kPi / 2 is slightly below the true pi/2, so its
  // cosine is a tiny positive number and must not be replaced by 0.
  EXPECT_TRUE(same_bits(nodes[2], std::cos(kPi / 2)));
  EXPECT_NE(nodes[2], 0.0);
  EXPECT_NEAR(nodes[2], 6.1e-17, 1e-18);
}

TEST(Abscissas, NodesRunFromTheAEndToTheBEnd) {
  using Ab = double *(*)(double, double, int);
  const Ab members[] = {cc_abscissas_ab, f1_abscissas_ab, f2_abscissas_ab,
                        ncc_abscissas_ab, nco_abscissas_ab};
  for (Ab member : members) {
    for (const double sign : {1.0, -1.0}) {
      // The second pass runs from 3 down to -4, so the nodes must descend: a reversed interval is
      // followed, not sorted.
      const double a = -3.0 * sign, b = 4.0 * sign;
      const auto nodes = take(member(a, b, 6), 6);
      for (std::size_t k = 0; k + 1 < nodes.size(); ++k) {
        if (a < b)
          EXPECT_LT(nodes[k], nodes[k + 1]);
        else
          EXPECT_GT(nodes[k], nodes[k + 1]);
      }
      // The first node must lie no farther from a than the last one does.
      EXPECT_LE(std::fabs(nodes.front() - a), std::fabs(nodes.back() - a));
    }
  }
  // The reference rules ascend.
  for (const Rule &rule : all_rules()) {
    // The mapped rules in this table use kA < kB, so they ascend as well.
    const auto nodes = nodes_of(rule.call, 6);
    EXPECT_LT(nodes.front(), nodes.back()) << rule.routine_line;
  }
}

}  // namespace
