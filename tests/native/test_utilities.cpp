/*
 * Pins down the exact results of the interpolation, parameterisation, refinement and small vector
 * routines, down to the order of their floating-point operations. Many tests recompute the
 * expected values with the same sequence of operations and compare bits, so regrouping a formula
 * in either place can break them even when the mathematics is unchanged. Results that arrive as
 * allocated arrays mostly pass through take(), which copies and frees them. Matrices are
 * column-major throughout: entry (i, j) of m rows is at i + j * m. A separate test makes
 * allocations fail and checks for a null result and no leftover blocks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "harness/alloc_probe.h"
#include "harness/r_session.h"
#include "ondo.h"

namespace {

// Unlike ==, this tells -0 from +0 and accepts a NaN that has the same bits.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Takes over a routine's result of `count` doubles.
std::vector<double> take(double *p, std::size_t count) {
  // A null result is recorded as a failure but yields an empty vector, so the test goes on without
  // reading through the pointer.
  EXPECT_NE(p, nullptr);
  if (!p) return {};
  std::vector<double> v(p, p + count);
  std::free(p);
  return v;
}

void expect_same_bits(const std::vector<double> &got, const std::vector<double> &want) {
  // The assertion leaves just this helper, not the calling test; it keeps the loop from indexing
  // past a shorter vector.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t k = 0; k < got.size(); ++k)
    EXPECT_TRUE(same_bits(got[k], want[k])) << "entry " << k << ": " << got[k]
                                            << " vs " << want[k];
}

int size_of(const std::vector<double> &v) { return static_cast<int>(v.size()); }

// ---- Lagrange interpolation --------------------------------------------

TEST(Lagrange, BasisIsTheStatedProductBitForBit) {
  const std::vector<double> t = {-1.0, 0.3, 1.7, 2.2}, at = {-2.0, 0.3, 0.9, 5.1, 1.7};
  const int nd = size_of(t), ne = size_of(at);
  std::vector<double> want(nd * ne, 1.0);
  for (int j = 0; j < nd; ++j)
    for (int i = 0; i < nd; ++i)
      if (i != j)
        for (int k = 0; k < ne; ++k) {
          double &e = want[j + k * nd];
          // Multiplying before dividing, with i ascending, fixes the rounding. For j = 0 at -2 the
          // entry goes from 1 to (-2.3 * 1) / -1.3 = 1.769, then to (-3.7 * 1.769) / -2.7 = 2.425,
          // and so on.
          e = ((at[k] - t[i]) * e) / (t[j] - t[i]);
        }
  expect_same_bits(take(lagrange_value(nd, t.data(), ne, at.data()), nd * ne), want);
}

TEST(Lagrange, BasisAtTheDataAbscissasIsTheIdentity) {
  const std::vector<double> t = {0.0, 1.0, 2.5, 4.0};
  const int n = size_of(t);
  const auto basis = take(lagrange_value(n, t.data(), n, t.data()), n * n);
  bool negative_zero = false;
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < n; ++j) {
      // EXPECT_EQ treats -0 and 0 as equal, so the sign is tracked apart. For j = 0 at t = 1, the
      // factor for i = 1 gives 0 / -1 = -0, and the two later factors leave it at -0.
      EXPECT_EQ(basis[j + k * n], j == k ? 1.0 : 0.0);
      negative_zero = negative_zero || std::signbit(basis[j + k * n]);
    }
  EXPECT_TRUE(negative_zero);  // a factor (t - t_i) / (t_j - t_i) can be -0
}

TEST(Lagrange, ProductSumsTheInnerIndexAscending) {
  // 2 x 3 times 3 x 2, column-major.
  const std::vector<double> a = {1, 4, 2, 5, 3, 6}, b = {7, 9, 11, 8, 10, 12};
  // Rows (1 2 3) and (4 5 6) times column (7 9 11) give 58 and 139, which come first because the
  // result is stored by columns too.
  EXPECT_EQ(take(r8mat_mm_new(2, 3, 2, a.data(), b.data()), 4),
            (std::vector<double>{58, 139, 64, 154}));
  // Order of the sum: 1 + 1e16 - 1e16 is 0 from the left, 1 from the right.
  const std::vector<double> row = {1.0, 1e16, -1e16}, ones = {1.0, 1.0, 1.0};
  // At 1e16 neighbouring doubles are 2 apart, so adding 1 first is rounded away and the sum ends
  // at 0.
  expect_same_bits(take(r8mat_mm_new(1, 3, 1, row.data(), ones.data()), 1), {0.0});
  // The sum starts from +0.0, so a lone -0 product gives +0.
  const double minus_zero = -0.0, one = 1.0;
  expect_same_bits(take(r8mat_mm_new(1, 1, 1, &minus_zero, &one), 1), {0.0});
  // No inner index: every entry is a sum of nothing.
  expect_same_bits(take(r8mat_mm_new(2, 0, 2, nullptr, nullptr), 4), {0.0, 0.0, 0.0, 0.0});
}

TEST(Lagrange, InterpolationWeighsTheDataWithTheBasis) {
  const std::vector<double> t = {0.0, 1.0, 3.0};
  const std::vector<double> y = {1.0, -2.0, 4.0, 0.5, 10.0, 7.25};  // m = 2
  const std::vector<double> at = {-1.0, 0.5, 2.0, 3.0};
  const int m = 2, nd = size_of(t), ne = size_of(at);
  const auto basis = take(lagrange_value(nd, t.data(), ne, at.data()), nd * ne);
  std::vector<double> want(m * ne);
  for (int k = 0; k < ne; ++k)
    for (int i = 0; i < m; ++i) {
      double sum = 0.0;
      for (int j = 0; j < nd; ++j) {
        // The product is rounded before it is added; a fused multiply-add rounds once and could
        // differ in the last bit.
        const double product = y[i + j * m] * basis[j + k * nd];
        sum += product;
      }
      want[i + k * m] = sum;
    }
  expect_same_bits(take(interp_lagrange(m, nd, t.data(), y.data(), ne, at.data()), m * ne),
                   want);
}

TEST(Lagrange, TwoPointsGiveTheirLine) {
  const std::vector<double> t = {1.0, 3.0}, y = {2.0, 8.0}, at = {-4.0, 0.0, 2.0, 3.0, 11.5};
  const auto r = take(interp_lagrange(1, 2, t.data(), y.data(), size_of(at), at.data()), at.size());
  // The line through (1, 2) and (3, 8) is 3t - 1, and it also holds outside the data: -4 gives
  // -13. The comparison allows a few units in the last place, because the basis form rounds
  // differently from this one.
  for (std::size_t k = 0; k < at.size(); ++k) EXPECT_DOUBLE_EQ(r[k], 3.0 * at[k] - 1.0);
}

// ---- Nearest neighbour -----------------------------------------------

struct NearestCase {
  std::vector<double> a;
  double value;
  int want;
};

TEST(Nearest, IndexRules) {
  const std::vector<double> up = {1, 2, 3}, down = {3, 2, 1};
  const std::vector<double> long_up = {0, 1, 2, 3, 4, 5, 6, 7};
  const std::vector<double> long_down = {5, 4, 3, 2, 1};
  // An empty array gives -1 and a single entry gives 0 even for NaN. In ascending data a tie goes
  // to the higher index (1.5 gives 1) and NaN to the last. In long_down, 3.9 is nearest to the 4
  // at index 1, yet 0 is expected: of the two ends, 5 is 1.1 away and 1 is 2.9 away.
  const std::vector<NearestCase> cases = {
      {{}, 1.0, -1},       {{4.0}, -9.0, 0},      {{4.0}, NAN, 0},
      {up, 1.4, 0},        {up, 1.5, 1},          {up, 2.0, 1},
      {up, 7.0, 2},        {up, -7.0, 0},         {up, NAN, 2},
      {long_up, 5.2, 5},   {long_up, 5.5, 6},     {long_up, 0.5, 1},
      {long_up, 6.9, 7},   {long_up, 3.0, 3},     {long_up, 0.0, 0},
      // Descending: only the two ends are candidates, a tie goes to 0.
      {down, 2.0, 0},      {down, 1.2, 2},        {down, 0.0, 2},
      {down, 9.0, 0},      {down, NAN, 0},        {long_down, 3.9, 0},
      {long_down, 2.1, 4}, {{2, 2, 2}, 2.0, 0},
  };
  for (const NearestCase &c : cases)
    EXPECT_EQ(r8vec_sorted_nearest0(size_of(c.a), c.a.data(), c.value), c.want)
        << "n=" << c.a.size() << " value=" << c.value;
}

TEST(Nearest, InterpolationCopiesTheNearestColumn) {
  const std::vector<double> t = {0.0, 1.0, 2.0};
  const std::vector<double> y = {10, 11, 20, 21, 30, 31};  // m = 2
  // The last abscissa is a tie between columns 1 and 2 and takes the higher one, {30, 31}; -5 lies
  // before the data and takes column 0.
  const std::vector<double> at = {-5.0, 0.6, 1.4, 2.0, 1.5};
  EXPECT_EQ(take(interp_nearest(2, 3, t.data(), y.data(), size_of(at), at.data()), 10),
            (std::vector<double>{10, 11, 20, 21, 20, 21, 30, 31, 30, 31}));
}

TEST(Nearest, InterpolationWithoutDataPointsGivesNull) {
  const double at = 1.0;
  // With no columns there is no nearest index to copy from, so the result is null and not an empty
  // block.
  EXPECT_EQ(interp_nearest(1, 0, nullptr, nullptr, 1, &at), nullptr);
}

// ---- Parameterisation --------------------------------------------------

TEST(Parameterize, ArcLengthIsTheCumulativePolygonLength) {
  const std::vector<double> points = {0, 0, 3, 4, 3, 4};  // (0,0), (3,4), (3,4)
  // The first step is the 3-4-5 triangle; the repeated point adds a step of length 0, so
  // parameters may be equal and need not ascend strictly.
  EXPECT_EQ(take(parameterize_arc_length(2, 3, points.data()), 3),
            (std::vector<double>{0, 5, 5}));
  // Squares summed from 0.0 with the component ascending, then one root.
  const std::vector<double> p = {0.1, 0.7, 0.2, 1.0, 1.9, 2.3};  // m = 3
  const double d0 = 1.0 - 0.1, d1 = 1.9 - 0.7, d2 = 2.3 - 0.2;
  double sum = 0.0;
  for (double d : {d0, d1, d2}) {
    // The squares 0.81, 1.44 and 4.41 add up to 6.66, whose root is about 2.58. Each square is
    // rounded before it joins the sum, which matters because the bits are compared.
    const double square = d * d;
    sum += square;
  }
  expect_same_bits(take(parameterize_arc_length(3, 2, p.data()), 2), {0.0, std::sqrt(sum)});
  // No components: every step is empty.
  expect_same_bits(take(parameterize_arc_length(0, 3, nullptr), 3), {0.0, 0.0, 0.0});
  // No points gives null, unlike parameterize_index below, which returns a block for zero points
  // that the caller still has to free.
  EXPECT_EQ(parameterize_arc_length(2, 0, points.data()), nullptr);
}

TEST(Parameterize, IndexIsThePosition) {
  // Neither the dimension 7 nor the null data pointer matters, since the result depends on the
  // number of points alone.
  EXPECT_EQ(take(parameterize_index(7, 4, nullptr), 4), (std::vector<double>{0, 1, 2, 3}));
  double *empty = parameterize_index(1, 0, nullptr);
  EXPECT_NE(empty, nullptr);
  std::free(empty);
}

// ---- Linear refinement -------------------------------------------------

TEST(ExpandLinear, InsertsPointsBetweenSamples) {
  const std::vector<double> x = {0, 1, 3};
  // The output has (n - 1) * (insert + 1) + 1 entries, here 2 * 2 + 1 = 5. A single sample has no
  // interval to fill and comes back alone whatever the insert count.
  EXPECT_EQ(take(r8vec_expand_linear(3, x.data(), 1), 5), (std::vector<double>{0, 0.5, 1, 2, 3}));
  EXPECT_EQ(take(r8vec_expand_linear(3, x.data(), 0), 3), x);
  EXPECT_EQ(take(r8vec_expand_linear(1, x.data(), 4), 1), (std::vector<double>{0}));
  // Weights (q - j) and j, both products before the one division by q.
  const std::vector<double> y = {0.1, 0.7};
  // Two inserted points make q = 3 steps, so the values are 0.9 / 3 = 0.3 and 1.5 / 3 = 0.5 up to
  // rounding. Dividing each weight by 3 first could change the last bit.
  const double third = (2.0 * 0.1 + 1.0 * 0.7) / 3.0, two_thirds = (1.0 * 0.1 + 2.0 * 0.7) / 3.0;
  expect_same_bits(take(r8vec_expand_linear(2, y.data(), 2), 4), {0.1, third, two_thirds, 0.7});
}

TEST(ExpandLinear, MarginsContinueTheEndLines) {
  const std::vector<double> x = {0, 1, 3};
  // The counts are points before, points inserted per interval and points after, so the size is 2
  // + 5 + 1 = 8. The margins keep the step of the nearest interval: 0.5 in front, from 0 to 1, and
  // 1 behind, from 1 to 3.
  EXPECT_EQ(take(r8vec_expand_linear2(3, x.data(), 2, 1, 1), 8),
            (std::vector<double>{-1, -0.5, 0, 0.5, 1, 2, 3, 4}));
  // More leading points than steps per interval extrapolate further.
  EXPECT_EQ(take(r8vec_expand_linear2(3, x.data(), 3, 0, 2), 8),
            (std::vector<double>{-3, -2, -1, 0, 1, 3, 5, 7}));
  // One sample is accepted while both margins are 0, because no end line is needed then.
  EXPECT_EQ(take(r8vec_expand_linear2(1, x.data(), 0, 3, 0), 1), (std::vector<double>{0}));
}

struct BadRefinement {
  int n, before, insert, after;
};

TEST(ExpandLinear, UnusableCountsGiveNull) {
  const std::vector<double> x = {0, 1, 3};
  EXPECT_EQ(r8vec_expand_linear(0, x.data(), 1), nullptr);
  EXPECT_EQ(r8vec_expand_linear(3, x.data(), -1), nullptr);
  // The first two rows ask for a margin from a single sample, which has no slope to continue; the
  // others have no samples or a negative count.
  const std::vector<BadRefinement> cases = {
      {1, 1, 0, 0}, {1, 0, 0, 1}, {0, 0, 0, 0}, {3, -1, 0, 0}, {3, 0, -1, 0}, {3, 0, 0, -1},
  };
  for (const BadRefinement &c : cases)
    EXPECT_EQ(r8vec_expand_linear2(c.n, x.data(), c.before, c.insert, c.after), nullptr)
        << c.n << " " << c.before << " " << c.insert << " " << c.after;
}

// The bilinear value at output (i, j) exactly as the resampling forms it.
double bilinear(const std::vector<double> &a, int m, int n, int m_out, int n_out, int i, int j) {
  struct Axis {
    double at, lo_at, hi_at;
    int lo, hi;
  };
  auto axis = [](int index, int count_out, int count_in) {
    Axis x;
    // Output positions are spread over 0 to 1 with both ends included. A single output has no
    // spacing to divide by and goes to the middle.
    x.at = count_out == 1 ? 0.5 : double(index) / double(count_out - 1);
    x.lo = int(x.at * double(count_in - 1));
    // The last position truncates to the last input entry, which has no upper neighbour, so the
    // cell moves back by one. With 3 inputs and 5 outputs, index 4 gives at = 1 and lo = 2, moved
    // to 1, and all the weight falls on hi = 2. Inputs need at least 2 entries per axis for this.
    if (x.lo + 2 > count_in) x.lo = count_in - 2;
    x.hi = x.lo + 1;
    x.lo_at = double(x.lo) / double(count_in - 1);
    x.hi_at = double(x.hi) / double(count_in - 1);
    return x;
  };
  const Axis r = axis(i, m_out, m), s = axis(j, n_out, n);
  // Each corner is weighted by the distance to the opposite side of the cell. The grouping of the
  // products and the order of the four terms belong to the expected bits.
  const double t1 = ((s.hi_at - s.at) * (r.hi_at - r.at)) * a[r.lo + s.lo * m];
  const double t2 = ((s.hi_at - s.at) * (r.at - r.lo_at)) * a[r.hi + s.lo * m];
  const double t3 = ((s.at - s.lo_at) * (r.hi_at - r.at)) * a[r.lo + s.hi * m];
  const double t4 = ((s.at - s.lo_at) * (r.at - r.lo_at)) * a[r.hi + s.hi * m];
  return (((t1 + t2) + t3) + t4) / ((s.hi_at - s.lo_at) * (r.hi_at - r.lo_at));
}

TEST(ExpandLinear, MatrixIsResampledBilinearly) {
  const int m = 3, n = 4;
  const std::vector<double> a = {0.3, -1.1, 2.0, 4.5, 0.0, 1.7, -2.2, 3.3, 0.9, 5.0, 6.1, -0.4};
  // The shapes cover growth on both axes, the input's own size, the single centre point, one axis
  // shrinking while the other grows, and a single output column.
  for (const auto &shape : std::vector<std::pair<int, int>>{{5, 7}, {3, 4}, {1, 1}, {2, 9}, {7, 1}}) {
    const int m_out = shape.first, n_out = shape.second;
    std::vector<double> want(m_out * n_out);
    for (int j = 0; j < n_out; ++j)
      for (int i = 0; i < m_out; ++i) want[i + j * m_out] = bilinear(a, m, n, m_out, n_out, i, j);
    expect_same_bits(take(r8mat_expand_linear2(m, n, a.data(), m_out, n_out), want.size()), want);
  }
}

TEST(ExpandLinear, MatrixEdgesAndCentre) {
  const int m = 3, n = 4;
  const std::vector<double> a = {0.3, -1.1, 2.0, 4.5, 0.0, 1.7, -2.2, 3.3, 0.9, 5.0, 6.1, -0.4};
  const auto same = take(r8mat_expand_linear2(m, n, a.data(), m, n), a.size());
  // At the input's own size the weights are nearly 0 or 1 but still rounded, hence a tolerance
  // instead of a bitwise check.
  for (std::size_t k = 0; k < a.size(); ++k) EXPECT_NEAR(same[k], a[k], 1e-14);
  // The single output entry is the centre of the square: row 1 exactly, half
  // way between columns 1 and 2.
  const auto centre = take(r8mat_expand_linear2(m, n, a.data(), 1, 1), 1);
  // Position 0.5 is row 0.5 * 2 = 1 and column 0.5 * 3 = 1.5, so the value is the mean of 0.0 and
  // 3.3, which is 1.65.
  EXPECT_NEAR(centre[0], 0.5 * (a[1 + 1 * m] + a[1 + 2 * m]), 1e-14);
  // An output without rows is a valid empty block to be freed, while an input with a single row or
  // column has no cell to interpolate in and gives null.
  double *empty = r8mat_expand_linear2(m, n, a.data(), 0, 5);
  EXPECT_NE(empty, nullptr);
  std::free(empty);
  EXPECT_EQ(r8mat_expand_linear2(1, n, a.data(), 2, 2), nullptr);
  EXPECT_EQ(r8mat_expand_linear2(m, 1, a.data(), 2, 2), nullptr);
}

// ---- Allocation failures -----------------------------------------------

TEST(Utilities, FailedAllocationGivesNullAndLeavesNothing) {
  const std::vector<double> t = {0, 1, 3}, y = {1, 2, 3, 4, 5, 6}, at = {0.5, 2.0};
  const std::vector<std::pair<const char *, std::function<double *()>>> calls = {
      {"interp_lagrange", [&] { return interp_lagrange(2, 3, t.data(), y.data(), 2, at.data()); }},
      {"lagrange_value", [&] { return lagrange_value(3, t.data(), 2, at.data()); }},
      {"r8mat_mm_new", [&] { return r8mat_mm_new(2, 3, 1, y.data(), t.data()); }},
      {"interp_nearest", [&] { return interp_nearest(2, 3, t.data(), y.data(), 2, at.data()); }},
      {"parameterize_arc_length", [&] { return parameterize_arc_length(2, 3, y.data()); }},
      {"parameterize_index", [&] { return parameterize_index(2, 3, y.data()); }},
      {"r8vec_expand_linear", [&] { return r8vec_expand_linear(3, t.data(), 2); }},
      {"r8vec_expand_linear2", [&] { return r8vec_expand_linear2(3, t.data(), 1, 2, 1); }},
      {"r8mat_expand_linear2", [&] { return r8mat_expand_linear2(2, 3, y.data(), 4, 4); }},
  };
  for (const auto &call : calls) {
    // Each call runs under induced allocation failures, and fired() tells whether one struck in
    // this run. A routine that allocates more than once must therefore free its earlier blocks
    // when a later request fails.
    const long points = alloc_probe::for_each_allocation_failure([&](alloc_probe::FailureScope &s) {
      double *r = call.second();
      if (s.fired())
        EXPECT_EQ(r, nullptr) << call.first;
      else
        EXPECT_NE(r, nullptr) << call.first;
      // Freeing comes before the count, so a block still alive afterwards was left by the routine
      // itself; free accepts the null of a failed run.
      std::free(r);
      EXPECT_EQ(alloc_probe::live_blocks(), 0u) << call.first;
    });
    // Without at least one failure point the checks above would prove nothing about failures.
    EXPECT_GE(points, 1) << call.first;
  }
}

// ---- Small tools -------------------------------------------------------

TEST(VectorTools, AbsoluteValueIsAComparison) {
  const double nan = std::nan("");
  struct Case {
    double x, want;
  };
  // These are the results of returning x when 0 <= x and -x otherwise. -0 equals 0 and keeps its
  // sign, and a NaN fails the comparison and is negated, whereas fabs would clear the sign bit in
  // both cases.
  const std::vector<Case> cases = {
      {-2.5, 2.5}, {3.0, 3.0}, {0.0, 0.0}, {-0.0, -0.0}, {-INFINITY, INFINITY},
      {nan, -nan}, {-nan, nan},
  };
  for (const Case &c : cases) EXPECT_TRUE(same_bits(r8_abs(c.x), c.want)) << c.x;
}

TEST(VectorTools, StrictAscent) {
  struct Case {
    std::vector<double> x;
    int want;
  };
  // Fewer than two entries ascend trivially. NaN compares false with its neighbours, so {1, NaN,
  // 0} passes: a pair has to be seen not ascending to fail. -0 and 0 are equal and do fail.
  const std::vector<Case> cases = {
      {{}, 1},        {{5}, 1},        {{1, 2, 3}, 1},   {{1, 1}, 0},
      {{1, 3, 2}, 0}, {{1, NAN, 0}, 1}, {{-0.0, 0.0}, 0},
  };
  for (const Case &c : cases) EXPECT_EQ(r8vec_ascends_strictly(size_of(c.x), c.x.data()), c.want);
}

TEST(VectorTools, BracketPlacesValuesOnIntervals) {
  const std::vector<double> x = {0, 1, 2, 3};
  struct Case {
    double value;
    int left, right;
  };
  // A value on an inner point belongs to the interval it opens, so 1.0 gives (1, 2), but the last
  // point stays in the last interval. Values outside take the nearest end interval, and NaN takes
  // the last one.
  const std::vector<Case> cases = {
      {-5, 0, 1}, {0.0, 0, 1}, {0.5, 0, 1}, {1.0, 1, 2}, {2.0, 2, 3},
      {3.0, 2, 3}, {10, 2, 3}, {NAN, 2, 3},
  };
  for (const Case &c : cases) {
    // -9 is no valid index, so an output that is left unwritten shows up as a mismatch.
    int left = -9, right = -9;
    r8vec_bracket0(4, x.data(), c.value, &left, &right);
    EXPECT_EQ(left, c.left) << c.value;
    EXPECT_EQ(right, c.right) << c.value;
  }
}

TEST(VectorTools, TimestampPrintsOneLineOnTheConsole) {
  const auto out = r_session::capture([] { timestamp(); });
  EXPECT_FALSE(out.raised_error);
  EXPECT_EQ(out.error_stream, "");
  // The month and the last word are matched loosely because their spelling depends on the locale.
  // The hour runs from 01 to 12, and the seconds allow 60 for a leap second. The match must cover
  // the whole output, so a second line would fail.
  const std::regex line("[0-3][0-9] [^ \n]+ [0-9]{4} (0[1-9]|1[0-2]):[0-5][0-9]:[0-6][0-9] [^ \n]+\n");
  EXPECT_TRUE(std::regex_match(out.console, line)) << out.console;
}

}  // namespace
