// The C example shipped with the package (inst/examples/ondo_example.c,
// quoted in the README) builds as C against the public header and prints
// what the README shows.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

TEST(CExample, PrintsTheExtremaAndTheStrongestFrequencyOfTheWave) {
  FILE *pipe = popen(ONDO_C_EXAMPLE, "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char chunk[256];
  while (std::fgets(chunk, sizeof chunk, pipe)) out += chunk;
  EXPECT_EQ(pclose(pipe), 0);
  EXPECT_EQ(out,
            "6 extrema at 5 16 26 37 47 58\n"
            "strongest frequency: 3 cycles, amplitude 1.000\n");
}
