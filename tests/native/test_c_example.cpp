// The C example shipped with the package (inst/examples/ondo_example.c)
// builds as C against the public header and prints what the README shows,
// and the README quotes its code as it is.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string read_source_file(const std::string &relative) {
  std::ifstream in(std::string(ONDO_SOURCE_DIR) + "/" + relative);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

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

TEST(CExample, IsQuotedInTheReadmeFromItsFirstInclude) {
  const std::string source = read_source_file("inst/examples/ondo_example.c");
  const std::size_t code = source.find("#include <math.h>");
  ASSERT_NE(code, std::string::npos);
  EXPECT_NE(read_source_file("README.md").find(source.substr(code)),
            std::string::npos);
}
