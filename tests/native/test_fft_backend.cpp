// The FFT engine: the same decomposition as the exact engine up to
// rounding, the same bits at any thread count, and every failure or stop
// released.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fftw/fft_backend.h"
#include "fftw/half_spectrum.h"
#include "fif/driver.h"
#include "fif/driver_steps.h"
#include "fif/exact_backend.h"
#include "fif/filter_step.h"
#include "harness/one_channel.h"
#include "fif/imf_chain.h"
#include "harness/alloc_probe.h"
#include "harness/chain_records.h"
#include "harness/scripted_observer.h"
#include "harness/stops.h"
#include "harness/threads.h"
#include "mask/prefilter_table.h"
#include "ondo.h"

namespace {

using ondo::HeapArray;
using Vec = std::vector<double>;
constexpr double kPi = 3.141592653589793;

// Every record of a decomposition: IMFs and remainder values, with each
// IMF's iterations and floor.
struct Image : ChainRecords {
  int count = 0;
};

Image decompose(const Vec &signal, ondo::SpectralBackend &backend,
                ondo::Observer *observer = nullptr) {
  Vec x = signal;
  MaxMinList extrema{nullptr, 0};
  ondo::Decomposition d = ondo::extract_imfs(
      x.data(), static_cast<int>(x.size()),
      ondo::specified_options(ondo::kImfLimit), backend, observer, extrema);
  Image image;
  image.count = d.count;
  image.take(d.head, x.size());
  return image;
}

Image decompose_fft(const Vec &signal, ondo::Observer *observer = nullptr) {
  ondo::FftBackend fft;
  return decompose(signal, fft, observer);
}

// A few signals of the kinds the engines must agree on.
Vec fixed_signal(int kind, int n) {
  Vec x(n);
  std::uint64_t state = 12345;
  for (int i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / n;
    switch (kind) {
      case 0:  // two tones on a trend
        x[i] = std::sin(2 * kPi * i / 9) + 0.7 * std::sin(2 * kPi * i / 41) + 0.002 * i;
        break;
      case 1:  // chirp
        x[i] = std::sin(2 * kPi * (5 * t + 60 * t * t));
        break;
      case 2:  // AM-FM
        x[i] = (1 + 0.5 * std::cos(2 * kPi * 3 * t)) *
               std::sin(2 * kPi * (40 * t + 3 * std::sin(2 * kPi * 2 * t)));
        break;
      default: {  // noise
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        x[i] = static_cast<double>(state >> 11) / 9007199254740992.0 - 0.5;
      }
    }
  }
  return x;
}

TEST(FftBackend, AgreesWithTheExactEngine) {
  struct Case {
    int kind, n;
  } cases[] = {{0, 300}, {1, 512}, {2, 499}, {3, 400}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "signal " << c.kind << ", n=" << c.n);
    const Vec x = fixed_signal(c.kind, c.n);
    ondo::ExactBackend exact;
    const Image want = decompose(x, exact);
    const Image got = decompose_fft(x);
    ASSERT_GE(want.count, 3);
    ASSERT_EQ(got.count, want.count);
    ASSERT_EQ(got.values.size(), want.values.size());
    EXPECT_EQ(got.iterations, want.iterations);
    EXPECT_EQ(got.min_index, want.min_index);
    double scale = 0;
    for (double v : x) scale = std::max(scale, std::fabs(v));
    for (std::size_t k = 0; k < want.values.size(); ++k)
      for (int i = 0; i < c.n; ++i)
        ASSERT_NEAR(got.values[k][i], want.values[k][i], 1e-10 * scale)
            << "record " << k << " sample " << i;
  }
}

// The transfer function from the mask's transform, read plainly (each real
// part at its own place, the floor scanned over the whole half, then
// lowered), against prepare(), which finds the floor while the real parts
// move down: bit for bit, for floors found in the first rounds (long masks)
// and in late ones (short masks), on odd and even lengths.
TEST(FftBackend, PreparesTheTransferTheFloorScanWouldGive) {
  for (int N : {1, 2, 7, 64, 1001, 300000}) {
    for (double L : {0.6, 2.0, 5.5, 40.0, 3000.0}) {
      int mask_len = 0;
      HeapArray<double> mask(ondo::imf_mask(L, mask_len));
      ASSERT_TRUE(mask);
      if (mask_len > N) continue;
      SCOPED_TRACE(testing::Message() << "N=" << N << " L=" << L);
      HeapArray<double> placed = ondo::placed_mask(mask.get(), mask_len, N);
      const std::size_t H = ondo::half_spectrum_length(N);
      Vec spectrum(2 * H);
      std::copy(placed.get(), placed.get() + N, spectrum.begin());
      ondo::FftPlans plans;
      ASSERT_TRUE(plans.real_forward(N, spectrum.data(), spectrum.data()));
      Vec want(H);
      for (std::size_t k = 0; k < H; ++k) want[k] = spectrum[2 * k];
      const ondo::SpectralFloor floor =
          ondo::spectral_floor(want.data(), ondo::half_spectrum_scan_end(N));
      for (double &v : want) v = 1.0 - ondo::lowered(v, floor.value);

      ondo::FftBackend fft;
      ondo::Transfer transfer;
      ASSERT_TRUE(fft.prepare(std::move(placed), N, ondo::FilterControls{}, transfer));
      EXPECT_EQ(transfer.floor.index, floor.index);
      EXPECT_EQ(transfer.floor.value, floor.value);
      EXPECT_EQ(std::memcmp(transfer.values.get(), want.data(), H * sizeof(double)), 0);
    }
  }
}

// One step with a real mask, through the shared filtering step, on working
// lengths with and without a periodic extension, odd and even.
TEST(FftBackend, OneStepMatchesTheExactStep) {
  const ondo::FilterControls controls{0.001, 200, nullptr};
  for (int n : {2, 3, 64, 101, 250}) {
    for (double L : {1.0, 3.0, 20.0, 130.0}) {
      SCOPED_TRACE(testing::Message() << "n=" << n << " L=" << L);
      int M = 0;
      HeapArray<double> mask(getMask(ondo::prefilter_table, ondo::kPrefilterLength,
                                     L, &M, 1e-11));
      ASSERT_TRUE(mask);
      const Vec x = fixed_signal(1, n);
      ImfNode exact_record{}, fft_record{};
      ondo::ExactBackend exact;
      ondo::FftBackend fft;
      HeapArray<double> copy = ondo::heap_alloc<double>(n);
      std::copy(x.begin(), x.end(), copy.get());
      HeapArray<double> want = filter_one(x.data(), std::move(copy), n, mask.get(), M,
                                                exact, controls, exact_record);
      copy = ondo::heap_alloc<double>(n);
      std::copy(x.begin(), x.end(), copy.get());
      HeapArray<double> got = filter_one(x.data(), std::move(copy), n, mask.get(), M,
                                               fft, controls, fft_record);
      ASSERT_TRUE(want);
      ASSERT_TRUE(got);
      EXPECT_EQ(fft_record.min_index, exact_record.min_index);
      EXPECT_NEAR(fft_record.min_value, exact_record.min_value, 1e-14);
      EXPECT_EQ(fft_record.iterations, exact_record.iterations);
      for (int i = 0; i < n; ++i) ASSERT_NEAR(got[i], want[i], 1e-12) << i;
    }
  }
}

// The residual's spectrum carried from one step to the next, which the step
// then needs no samples for, is the transform of the residual's samples up
// to rounding; on another working
// length, or when the controls do not say the signal continues, the
// samples are transformed as if the backend were new.
TEST(FftBackend, CarriesTheResidualSpectrumOnlyWhereItApplies) {
  int M = 0;
  HeapArray<double> mask(getMask(ondo::prefilter_table, ondo::kPrefilterLength,
                                 6.0, &M, 1e-11));
  ASSERT_TRUE(mask);
  // One IMF; with `copy`, the backend is handed the samples too.
  auto filter = [&](ondo::FftBackend &fft, const Vec &x, bool continues, bool copy) {
    ondo::FilterControls controls{0.001, 200, nullptr};
    controls.continues_last = continues;
    HeapArray<double> samples;
    if (copy) {
      samples = ondo::heap_alloc<double>(x.size());
      std::copy(x.begin(), x.end(), samples.get());
    }
    ImfNode record{};
    return filter_one(x.data(), std::move(samples), static_cast<int>(x.size()),
                            mask.get(), M, fft, controls, record);
  };
  auto step = [&](ondo::FftBackend &fft, const Vec &x, bool continues, bool copy = true) {
    HeapArray<double> y = filter(fft, x, continues, copy);
    EXPECT_TRUE(y);
    return y ? Vec(y.get(), y.get() + x.size()) : Vec(x.size());
  };
  const Vec x = fixed_signal(3, 400);
  ondo::FftBackend carrying;
  const Vec y = step(carrying, x, false);
  Vec residual(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) residual[i] = x[i] - y[i];

  ondo::FftBackend fresh;
  const Vec want = step(fresh, residual, false);
  ASSERT_TRUE(carrying.holds_residual());
  const Vec carried = step(carrying, residual, true, false);
  for (std::size_t i = 0; i < x.size(); ++i)
    ASSERT_NEAR(carried[i], want[i], 1e-14) << i;

  // Handed no samples with nothing held, a step fails rather than reading
  // a block that does not exist.
  ondo::FftBackend empty;
  EXPECT_FALSE(empty.holds_residual());
  EXPECT_FALSE(filter(empty, x, true, false));

  for (bool continues : {false, true}) {
    SCOPED_TRACE(testing::Message() << "continues " << continues);
    const Vec other = fixed_signal(continues ? 1 : 2, continues ? 401 : 400);
    ondo::FftBackend again, reference;
    (void)step(again, x, false);
    const Vec got = step(again, other, continues);
    const Vec expected = step(reference, other, false);
    EXPECT_EQ(std::memcmp(got.data(), expected.data(), got.size() * sizeof(double)), 0);
  }
}

// Long enough for the transforms (2^17 samples and more), the filter
// iteration (2^17 moving frequencies and more) and the pointwise loops to be
// spread over threads; the IMFs late in the chain are filtered on three
// repetitions.
TEST(FftBackend, SameBitsAtAnyThreadCount) {
  const Vec x = fixed_signal(3, 270000);
  Image one;
  for (int threads : {1, 2, 8}) {
    test_threads::Count scope(threads);
    const Image image = decompose_fft(x);
    if (threads == 1) {
      one = image;
      ASSERT_GE(one.count, 10);
      continue;
    }
    ASSERT_EQ(image.count, one.count) << threads << " threads";
    EXPECT_EQ(image.iterations, one.iterations) << threads << " threads";
    for (std::size_t k = 0; k < one.values.size(); ++k)
      EXPECT_EQ(std::memcmp(image.values[k].data(), one.values[k].data(),
                            x.size() * sizeof(double)), 0)
          << "record " << k << ", " << threads << " threads";
  }
}

// Every heap call of a decomposition fails in turn (the transforms' own
// memory is FFTW's and out of reach); then the observer stops it at each of
// its questions.  The chain keeps what was complete and nothing leaks.
TEST(FftBackend, FailuresAndStopsReleaseEverything) {
  const Vec x = fixed_signal(0, 120);
  const Image full = decompose_fft(x);
  ASSERT_GE(full.count, 3);
  const long calls = alloc_probe::for_each_allocation_failure(
      [&](alloc_probe::FailureScope &scope) {
        const Image partial = decompose_fft(x);
        if (scope.fired()) EXPECT_LE(partial.count, full.count);
        EXPECT_EQ(alloc_probe::live_blocks(), 0u);
      });
  EXPECT_GT(calls, 10);

  for_each_stop([&](ondo::Observer *observer) { return decompose_fft(x, observer); },
                [&](const Image &stopped) {
    EXPECT_LT(stopped.count, full.count);
    for (int k = 0; k < stopped.count; ++k)
      EXPECT_EQ(stopped.values[k], full.values[k]) << "IMF " << k;
  });
}

}  // namespace
