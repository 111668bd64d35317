// The compiled-in prefilter table: its data file and its stated facts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "mask/prefilter_table.h"

namespace {

using ondo::kPrefilterLength;
using ondo::prefilter_table;

// The middle index of a table of odd length: (24803 - 1) / 2 = 12401.
constexpr int kCentre = (kPrefilterLength - 1) / 2;

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// One number per line. A file that can't be opened gives an empty vector, and a line without a
// number gives 0.0, so the caller checks the size before it compares entries.
std::vector<double> read_table_file() {
  std::ifstream in(ONDO_SOURCE_DIR "/tools/prefilter/table.txt");
  std::vector<double> values;
  std::string line;
  while (std::getline(in, line)) values.push_back(std::strtod(line.c_str(), nullptr));
  return values;
}

TEST(PrefilterTable, EqualsItsDataFileBitForBit) {
  const std::vector<double> file = read_table_file();
  ASSERT_EQ(file.size(), static_cast<std::size_t>(kPrefilterLength));
  for (int j = 0; j < kPrefilterLength; ++j)
    ASSERT_TRUE(same_bits(file[j], prefilter_table[j])) << "entry " << j;
}

TEST(PrefilterTable, IsSymmetricWithZeroEndsAndASinglePeak) {
  for (int j = 0; j < kPrefilterLength; ++j)
    ASSERT_TRUE(same_bits(prefilter_table[j], prefilter_table[kPrefilterLength - 1 - j]))
        << "entry " << j;
  // The bitwise check also rules out -0.0, which EXPECT_EQ would accept.
  EXPECT_TRUE(same_bits(prefilter_table[0], 0.0));
  // Strictly rising up to the centre; together with the symmetry just checked, the right half
  // strictly falls, so there is a single peak.
  for (int j = 1; j <= kCentre; ++j)
    ASSERT_LT(prefilter_table[j - 1], prefilter_table[j]) << "entry " << j;
  EXPECT_EQ(prefilter_table[kCentre], 0.0001304136);
  EXPECT_EQ(prefilter_table[kCentre + 1], 0.00013041359);
}

TEST(PrefilterTable, AddsUpToItsStatedTotals) {
  double running = 0.0;
  for (double x : prefilter_table) running += x;
  // The same value that getMask must return for half-length 0, because both add the entries in
  // index order.
  EXPECT_EQ(running, 1.0000000001470293);

  // Compensated sum: close enough to the exact sum to round to it.
  double sum = 0.0, lost = 0.0;
  for (double x : prefilter_table) {
    const double t = sum + x;
    // Recovers what rounding dropped from t. The operand of larger magnitude must come first: with
    // sum = 1 and x = 1e-17, t is 1 and (1 - 1) + 1e-17 gives back the lost 1e-17, whereas (x - t)
    // + sum would give 0.
    lost += std::fabs(sum) >= std::fabs(x) ? (sum - t) + x : (x - t) + sum;
    sum = t;
  }
  // The collected losses are added once at the end; added in along the way, they would be rounded
  // off again.
  EXPECT_EQ(sum + lost, 1.0000000001470306);
}

TEST(PrefilterTable, HoldsTheTellingRows) {
  const struct {
    int index;
    double value;
  } rows[] = {
      {0, 0.0},                {1, 5.7648035e-14},     {2, 1.1570383e-13},
      {3, 1.7416811e-13},      {10, 5.9491617e-13},    {100, 8.0681434e-12},
      {500, 1.4255339e-10},    {1000, 1.1784147e-09},  {2000, 2.4970946e-08},
      {3000, 2.3549158e-07},   {4000, 1.3081399e-06},  {5000, 4.8598399e-06},
      {6000, 1.3119406e-05},   {7000, 2.7607284e-05},  {8000, 4.812089e-05},
      {9000, 7.2661041e-05},   {10000, 9.7577536e-05}, {11000, 0.00011809886},
      {12000, 0.00012934906},  {12300, 0.00013034559}, {12400, 0.00013041359},
      {12401, 0.0001304136},
  };
  // Looks up a row in both halves of the table. The last row, 12401, is the centre and mirrors
  // onto itself.
  for (const auto &row : rows) {
    EXPECT_EQ(prefilter_table[row.index], row.value) << "entry " << row.index;
    EXPECT_EQ(prefilter_table[kPrefilterLength - 1 - row.index], row.value)
        << "entry " << kPrefilterLength - 1 - row.index;
  }
}

}  // namespace
