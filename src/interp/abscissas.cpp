// Nodes of five quadrature rules -- Clenshaw-Curtis, Fejer's first and
// second rules, closed and open Newton-Cotes -- on [-1, 1] and mapped to a
// caller's interval [a, b].  Node k runs from the -1 (or a) end to the
// 1 (or b) end.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "interp/fatal.h"
#include "interp/interp.h"

namespace {

constexpr double kPi = 3.141592653589793;

// The n nodes of a rule, or the fatal report for n < 1 or a failed
// allocation.  Nothing is held when the report is raised.
double *new_nodes(int n, const char *routine_line) {
  if (n < 1) ondo::report_fatal(routine_line, "  N < 1.\n");
  double *nodes =
      static_cast<double *>(std::malloc(sizeof(double) * static_cast<std::size_t>(n)));
  if (!nodes)
    ondo::report_fatal(routine_line, "  Unable to allocate the result.\n");
  return nodes;
}

// cos((numerator * pi) / denominator): the integer terms are converted as a
// whole (64-bit, so 2n and n + 1 cannot wrap), the product with pi is
// rounded before the division.
double cosine_of(std::int64_t numerator, std::int64_t denominator) {
  const double angle = (static_cast<double>(numerator) * kPi) /
                       static_cast<double>(denominator);
  return std::cos(angle);
}

double clenshaw_curtis_cosine(std::int64_t n, std::int64_t k) {
  return cosine_of(n - 1 - k, n - 1);
}

double fejer1_cosine(std::int64_t n, std::int64_t k) {
  return cosine_of(2 * n - 1 - 2 * k, 2 * n);
}

double fejer2_cosine(std::int64_t n, std::int64_t k) {
  return cosine_of(n - k, n + 1);
}

// n + 1 equal steps of the open rule, formed in 64 bits so that the
// largest n cannot wrap.
double open_rule_steps(int n) {
  return static_cast<double>(static_cast<std::int64_t>(n) + 1);
}

// Maps a node c of [-1, 1] onto [a, b]; width and sum are formed once.
struct Interval {
  double width;  // b - a
  double sum;    // b + a
  Interval(double a, double b) : width(b - a), sum(b + a) {}
  double map(double c) const { return ((c * width) + sum) * 0.5; }
};

template <class Cosine>
void fill_cosines(double *nodes, int n, Cosine cosine) {
  for (int k = 0; k < n; ++k) nodes[k] = cosine(n, k);
}

template <class Cosine>
void fill_mapped_cosines(double *nodes, int n, double a, double b,
                         Cosine cosine) {
  const Interval interval(a, b);
  for (int k = 0; k < n; ++k) nodes[k] = interval.map(cosine(n, k));
}

// A rule whose single node is the centre and whose nodes are otherwise
// the cosines.
template <class Cosine>
double *cosine_rule_nodes(int n, const char *routine_line, Cosine cosine) {
  double *nodes = new_nodes(n, routine_line);
  if (n == 1)
    nodes[0] = 0.0;
  else
    fill_cosines(nodes, n, cosine);
  return nodes;
}

template <class Cosine>
double *mapped_cosine_rule_nodes(double a, double b, int n,
                                 const char *routine_line, Cosine cosine) {
  double *nodes = new_nodes(n, routine_line);
  if (n == 1)
    nodes[0] = (b + a) * 0.5;
  else
    fill_mapped_cosines(nodes, n, a, b, cosine);
  return nodes;
}

}  // namespace

namespace ondo {

double *cc_abscissas(int n) noexcept {
  // The routine has always named itself without the final S.
  return cosine_rule_nodes(n, "CC_ABSCISSA - Fatal error\n",
                           clenshaw_curtis_cosine);
}

double *cc_abscissas_ab(double a, double b, int n) noexcept {
  return mapped_cosine_rule_nodes(a, b, n, "CC_ABSCISSAS_AB - Fatal error\n",
                                  clenshaw_curtis_cosine);
}

double *f1_abscissas(int n) noexcept {
  return cosine_rule_nodes(n, "F1_ABSCISSAS - Fatal error\n", fejer1_cosine);
}

double *f1_abscissas_ab(double a, double b, int n) noexcept {
  return mapped_cosine_rule_nodes(a, b, n, "F1_ABSCISSAS_AB - Fatal error\n",
                                  fejer1_cosine);
}

double *f2_abscissas(int n) noexcept {
  double *nodes = new_nodes(n, "F2_ABSCISSAS - Fatal error\n");
  if (n == 1) {
    nodes[0] = 0.0;
  } else if (n == 2) {
    nodes[0] = -0.5;
    nodes[1] = 0.5;
  } else {
    fill_cosines(nodes, n, fejer2_cosine);
  }
  return nodes;
}

// No special cases here: n = 1 and n = 2 take the mapped cosines too.
double *f2_abscissas_ab(double a, double b, int n) noexcept {
  double *nodes = new_nodes(n, "F2_ABSCISSAS_AB - Fatal error\n");
  fill_mapped_cosines(nodes, n, a, b, fejer2_cosine);
  return nodes;
}

double *ncc_abscissas(int n) noexcept {
  double *nodes = new_nodes(n, "NCC_ABSCISSAS - Fatal error\n");
  if (n == 1) {
    nodes[0] = 0.0;
    return nodes;
  }
  const double steps = static_cast<double>(n - 1);
  for (int k = 0; k < n; ++k)
    nodes[k] = (static_cast<double>(k) - static_cast<double>(n - 1 - k)) / steps;
  return nodes;
}

double *ncc_abscissas_ab(double a, double b, int n) noexcept {
  double *nodes = new_nodes(n, "NCC_ABSCISSAS_AB - Fatal error\n");
  if (n == 1) {
    nodes[0] = (a + b) * 0.5;
    return nodes;
  }
  const double steps = static_cast<double>(n - 1);
  for (int k = 0; k < n; ++k) {
    const double from_a = static_cast<double>(n - 1 - k) * a;
    const double from_b = static_cast<double>(k) * b;
    nodes[k] = (from_a + from_b) / steps;
  }
  return nodes;
}

// The open rule's nodes are the interior points k + 1 of n + 1 equal steps.
double *nco_abscissas(int n) noexcept {
  double *nodes = new_nodes(n, "NCO_ABSCISSAS - Fatal error\n");
  const double steps = open_rule_steps(n);
  for (int k = 0; k < n; ++k) {
    nodes[k] = (static_cast<double>(k + 1) - static_cast<double>(n - k)) / steps;
  }
  return nodes;
}

double *nco_abscissas_ab(double a, double b, int n) noexcept {
  double *nodes = new_nodes(n, "NCO_ABSCISSAS_AB - Fatal error\n");
  const double steps = open_rule_steps(n);
  for (int k = 0; k < n; ++k) {
    const double from_a = static_cast<double>(n - k) * a;
    const double from_b = static_cast<double>(k + 1) * b;
    nodes[k] = (from_a + from_b) / steps;
  }
  return nodes;
}

}  // namespace ondo
