// Channels decomposed together: the mask rule over the channels, one
// channel as the single decomposition, the same bits at any thread count,
// and every failure or stop released.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fftw/fft_backend.h"
#include "fif/driver.h"
#include "fif/exact_backend.h"
#include "fif/imf_chain.h"
#include "harness/alloc_probe.h"
#include "harness/chain_records.h"
#include "harness/scripted_observer.h"
#include "harness/stops.h"
#include "harness/threads.h"
#include "ondo.h"

namespace {

using Vec = std::vector<double>;
constexpr double kPi = 3.141592653589793;

struct Chain : ChainRecords {
  int count = 0;
};

Chain read_chain(ondo::Decomposition &d, std::size_t width) {
  Chain chain;
  chain.count = d.count;
  chain.take(d.head, width);
  return chain;
}

// Channels of n samples, one after another: a shared tone of period 40
// with one of each channel's own and a little noise.
Vec channels(int count, int n) {
  const double own[] = {9, 15, 150, 23};
  Vec x(static_cast<std::size_t>(count) * n);
  std::uint64_t state = 777;
  for (int c = 0; c < count; ++c)
    for (int i = 0; i < n; ++i) {
      state = state * 6364136223846793005ULL + 1442695040888963407ULL;
      const double noise = static_cast<double>(state >> 11) / 9007199254740992.0 - 0.5;
      x[static_cast<std::size_t>(c) * n + i] =
          std::sin(2 * kPi * i / 40) + std::sin(2 * kPi * i / own[c % 4]) + 0.1 * noise;
    }
  return x;
}

Chain joint_chain(const Vec &signal, int count, ondo::SpectralBackend &backend,
                  const ondo::Options &options, ondo::Observer *observer = nullptr) {
  Vec x = signal;
  const int n = static_cast<int>(x.size()) / count;
  ondo::Decomposition d =
      ondo::extract_imfs(ondo::SignalSet{x.data(), n, count}, options, backend,
                         observer, ondo::ExtremumPolicy{});
  const int kept = options.kept_length > 0 ? options.kept_length : n;
  return read_chain(d, static_cast<std::size_t>(kept) * count);
}

TEST(JointHalfLength, TheDensestChannelStillOscillatingDecides) {
  const ondo::Options options = quick_options();
  struct Case {
    std::vector<int> d, e;
    int k;
    double previous;
    double expected;
    ondo::JointRule rule = ondo::JointRule::kShortest;
  } cases[] = {
      // round(1.6 * floor(2d / (e + 1))): 1.6 * 20 = 32 beats 1.6 * 66 = 106.
      {{1000, 1000}, {99, 29}, 0, 0.0, 32},
      {{1000, 1000}, {29, 99}, 0, 0.0, 32},
      // A channel with 3 extrema or fewer has ended and does not decide.
      {{1000, 1000}, {3, 29}, 1, 10.0, 106},
      // No longer than the previous mask: that one grown, ceil(1.3 * 40).
      {{1000, 1000}, {99, 29}, 1, 40.0, 52},
      // Fewer significant samples in the denser channel.
      {{200, 1000}, {19, 29}, 0, 0.0, 32},
      // The rules bench/joint compares: 1.6 * {20, 66, 40} and one ended.
      {{1000, 1000, 1000, 1000}, {99, 29, 49, 2}, 0, 0.0, 64, ondo::JointRule::kMedian},
      {{1000, 1000, 1000, 1000}, {99, 29, 49, 2}, 0, 0.0, 106, ondo::JointRule::kLongest},
      {{1000, 1000, 1000, 1000}, {99, 29, 49, 2}, 0, 0.0, 32, ondo::JointRule::kShortest},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "e = " << c.e[0] << ", " << c.e[1]);
    EXPECT_EQ(ondo::joint_half_length(c.d.data(), c.e.data(),
                                      static_cast<int>(c.e.size()), c.k, c.previous,
                                      options, c.rule),
              c.expected);
  }
}

// One channel, with a kept window and the settled stop as fif() gives them,
// is the single-channel driver's chain in both engines.
TEST(JointDecomposition, OneChannelIsTheSingleDecomposition) {
  const Vec x = channels(1, 700);
  for (bool window : {false, true}) {
    ondo::Options options = quick_options();
    if (window) {
      options.kept_first = 100;
      options.kept_length = 500;
      options.settled_turns = 3;
    }
    const int kept = window ? 500 : 700;
    for (bool fft : {true, false}) {
      SCOPED_TRACE(testing::Message() << (fft ? "fft" : "exact") << ", window " << window);
      ondo::FftBackend single_fft;
      ondo::ExactBackend single_exact;
      ondo::SpectralBackend &single = fft ? static_cast<ondo::SpectralBackend &>(single_fft)
                                          : single_exact;
      Vec copy = x;
      ondo::Decomposition alone =
          ondo::extract_imfs(copy.data(), 700, options, single, nullptr);
      const Chain expected = read_chain(alone, static_cast<std::size_t>(kept));
      ondo::FftBackend joint_fft;
      ondo::ExactBackend joint_exact;
      ondo::SpectralBackend &joint = fft ? static_cast<ondo::SpectralBackend &>(joint_fft)
                                      : joint_exact;
      const Chain together = joint_chain(x, 1, joint, options);
      ASSERT_GE(expected.count, 4);
      EXPECT_EQ(together.count, expected.count);
      EXPECT_EQ(together.iterations, expected.iterations);
      EXPECT_EQ(together.min_index, expected.min_index);
      EXPECT_EQ(together.mask_length, expected.mask_length);
      ASSERT_EQ(together.values.size(), expected.values.size());
      for (std::size_t k = 0; k < expected.values.size(); ++k)
        EXPECT_EQ(std::memcmp(together.values[k].data(), expected.values[k].data(),
                              kept * sizeof(double)), 0) << "record " << k;
    }
  }
}

// The channels' IMFs and residuals add up to each channel; the engines
// agree; the FFT engine gives the same bits on 1, 2 and 8 threads, long
// enough for its loops to be spread and with IMFs on repeated signals.
TEST(JointDecomposition, PartsAddUpAndThreadsChangeNoBit) {
  const int count = 3, n = 600;
  const Vec x = channels(count, n);
  ondo::FftBackend fft;
  const Chain chain = joint_chain(x, count, fft, quick_options());
  ASSERT_GE(chain.count, 4);
  ASSERT_EQ(chain.values.size(), static_cast<std::size_t>(chain.count) + 1);
  for (std::size_t i = 0; i < x.size(); ++i) {
    double sum = 0.0;
    for (const Vec &v : chain.values) sum += v[i];
    EXPECT_NEAR(sum, x[i], 1e-12) << "sample " << i;
  }
  ondo::ExactBackend exact;
  const Chain exact_chain = joint_chain(x, count, exact, quick_options());
  EXPECT_EQ(exact_chain.mask_length, chain.mask_length);

  const Vec long_x = channels(4, 70000);
  Chain one;
  for (int threads : {1, 2, 8}) {
    test_threads::Count scope(threads);
    ondo::FftBackend backend;
    const Chain c = joint_chain(long_x, 4, backend, quick_options());
    if (threads == 1) {
      one = c;
      continue;
    }
    EXPECT_EQ(c.iterations, one.iterations) << threads << " threads";
    ASSERT_EQ(c.values.size(), one.values.size());
    for (std::size_t k = 0; k < one.values.size(); ++k)
      EXPECT_EQ(std::memcmp(c.values[k].data(), one.values[k].data(),
                            long_x.size() * sizeof(double)), 0)
          << "record " << k << ", " << threads << " threads";
  }
}

// Every heap call of a joint decomposition fails in turn (on one thread,
// so that the calls come in one order), in both engines; then the observer
// stops it at each of its questions.  What was complete is kept, the same
// bits as the full run, and nothing leaks.  Five channels are more than
// the driver and the backends hold inline, so their tables come from the
// heap too.
TEST(JointDecomposition, FailuresAndStopsReleaseEverything) {
  test_threads::Count one_thread(1);
  const struct {
    int count, n;
  } sets[] = {{2, 160}, {5, 40}};
  for (const auto &set : sets) {
    for (bool fft : {true, false}) {
      const int count = set.count;
      const Vec x = channels(count, set.n);
      SCOPED_TRACE(testing::Message() << (fft ? "fft" : "exact") << ", " << count << " channels");
      auto run = [&](ondo::Observer *observer) {
        ondo::FftBackend joint_fft;
        ondo::ExactBackend joint_exact;
        ondo::SpectralBackend &backend = fft ? static_cast<ondo::SpectralBackend &>(joint_fft)
                                          : joint_exact;
        return joint_chain(x, count, backend, quick_options(), observer);
      };
      const Chain full = run(nullptr);
      ASSERT_GE(full.count, 3);
      const long calls = alloc_probe::for_each_allocation_failure(
          [&](alloc_probe::FailureScope &scope) {
            const Chain partial = run(nullptr);
            if (scope.fired()) EXPECT_LE(partial.count, full.count);
            for (int k = 0; k < partial.count && k < static_cast<int>(partial.values.size()); ++k)
              EXPECT_EQ(partial.values[k], full.values[k]) << "IMF " << k;
            EXPECT_EQ(alloc_probe::live_blocks(), 0u);
          });
      EXPECT_GT(calls, 20);

      for_each_stop(run, [&](const Chain &stopped) {
        EXPECT_LT(stopped.count, full.count);
      });
    }
  }
}

}  // namespace
