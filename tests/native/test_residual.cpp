// subtract_imfs: every residual handed to R, each sample less the sum of the
// IMFs at it, summed from 0 in the order of the IMFs, whatever the layout
// of the IMFs, the accumulator or the number of threads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "harness/threads.h"
#include "host/residual.h"
#include "util/parallel.h"

namespace {

// The IMFs of `imfs` (one vector each) laid out as columns (each IMF
// contiguous) or as rows of a column-major matrix (the IMFs of one sample
// side by side), with the pointers and the step subtract_imfs takes.
struct Layout {
  std::vector<double> storage;
  std::vector<const double *> imfs;
  std::size_t step;
};

Layout laid_out(const std::vector<std::vector<double>> &imfs, bool as_rows) {
  const std::size_t count = imfs.size(), length = imfs.at(0).size();
  Layout layout{std::vector<double>(count * length), {}, as_rows ? count : 1};
  for (std::size_t k = 0; k < count; ++k) {
    for (std::size_t i = 0; i < length; ++i)
      layout.storage[as_rows ? k + i * count : i + k * length] = imfs[k][i];
    layout.imfs.push_back(layout.storage.data() + (as_rows ? k : k * length));
  }
  return layout;
}

template <class Sum>
std::vector<double> residual_of(const std::vector<double> &x, const Layout &layout) {
  std::vector<double> out(x.size());
  ondo::subtract_imfs<Sum>(x.data(), layout.imfs.data(), static_cast<int>(layout.imfs.size()),
                           layout.step, x.size(), out.data());
  return out;
}

TEST(SubtractImfs, SumsTheImfsFromTheFirstInTheAccumulatorGiven) {
  // 0 + 1 + 1e16 rounds to 1e16 in double, so the sum is 0 and the
  // residual 5; in long double it stays 1e16 + 1, the sum is 1 and the
  // residual 4.  Summed from the last IMF either would give 4.
  const std::vector<double> x = {5, 5, 5};
  const std::vector<std::vector<double>> imfs = {{1, 1, 1}, {1e16, 1e16, 1e16},
                                                 {-1e16, -1e16, -1e16}};
  for (const bool as_rows : {false, true}) {
    const Layout layout = laid_out(imfs, as_rows);
    EXPECT_EQ(residual_of<double>(x, layout), (std::vector<double>{5, 5, 5})) << as_rows;
    EXPECT_EQ(residual_of<long double>(x, layout), (std::vector<double>{4, 4, 4})) << as_rows;
  }
  const Layout none = laid_out({{0, 0, 0}}, false);
  std::vector<double> out(3);
  ondo::subtract_imfs<double>(x.data(), none.imfs.data(), 0, 1, 3, out.data());
  EXPECT_EQ(out, x);
}

TEST(SubtractImfs, EverySampleOfALongSignalHasTheBitsOfThePlainLoopOnAnyThreads) {
  // Several stretches, the last cut short.
  const std::size_t length = 3 * ondo::kPointwiseChunk + 301;
  std::vector<double> x(length);
  std::vector<std::vector<double>> imfs(7, std::vector<double>(length));
  for (std::size_t i = 0; i < length; ++i) {
    x[i] = std::sin(0.001 * i) * 1e3;
    for (std::size_t k = 0; k < imfs.size(); ++k)
      imfs[k][i] = std::cos(0.37 * i / (k + 1)) * std::pow(10.0, double(k) - 3);
  }
  std::vector<double> plain(length);
  for (std::size_t i = 0; i < length; ++i) {
    double sum = 0.0;
    for (const auto &imf : imfs) sum += imf[i];
    plain[i] = x[i] - sum;
  }
  for (const bool as_rows : {false, true}) {
    const Layout layout = laid_out(imfs, as_rows);
    for (const int threads : {1, 4}) {
      test_threads::Count scope(threads);
      const std::vector<double> out = residual_of<double>(x, layout);
      EXPECT_EQ(std::memcmp(out.data(), plain.data(), length * sizeof(double)), 0)
          << as_rows << " " << threads;
    }
  }
}

}  // namespace
