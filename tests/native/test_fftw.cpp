// The FFTW layer: transforms against direct sums, in place against out of
// place, plan reuse on new arrays, the same bits at any thread count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <fftw3.h>
#if defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>
#endif

#include "fftw/fftw.h"
#include "fftw/plan_room.h"
#include "util/memory_limit.h"
#include "util/heap.h"
#include "harness/threads.h"

namespace {

using ondo::Direction;
using ondo::HeapArray;
using ondo::FftPlans;
using Vec = std::vector<double>;

constexpr double kTwoPi = 6.283185307179586476925286766559;

// A deterministic, irregular test sequence of `count` doubles.
Vec sequence(std::size_t count, double seed = 0.3) {
  Vec v(count);
  for (std::size_t i = 0; i < count; ++i)
    v[i] = std::sin(seed * i * i + 1.0) + 0.25 * std::cos(7.1 * i) - 0.1;
  return v;
}

// A heap array of `room` doubles (at least v.size()) starting with v.
HeapArray<double> heap_copy(const Vec &v, std::size_t room = 0) {
  HeapArray<double> a = ondo::heap_alloc<double>(std::max(v.size(), room));
  std::memcpy(a.get(), v.data(), v.size() * sizeof(double));
  return a;
}


// Σ_s in[s] e^(sign·2πi·k·s/n) for k = 0 .. outputs - 1, in long double;
// `in` holds n complex values, or n reals when `real_input`.
Vec direct_dft(const Vec &in, int n, bool real_input, int sign, int outputs) {
  Vec out(2 * static_cast<std::size_t>(outputs));
  for (int k = 0; k < outputs; ++k) {
    long double re = 0, im = 0;
    for (int s = 0; s < n; ++s) {
      const long double angle =
          sign * kTwoPi * static_cast<long double>((static_cast<long long>(k) * s) % n) / n;
      const long double c = std::cos(angle), si = std::sin(angle);
      const long double xr = real_input ? in[s] : in[2 * s];
      const long double xi = real_input ? 0 : in[2 * s + 1];
      re += xr * c - xi * si;
      im += xr * si + xi * c;
    }
    out[2 * k] = static_cast<double>(re);
    out[2 * k + 1] = static_cast<double>(im);
  }
  return out;
}

double abs_sum(const Vec &v) {
  double s = 0;
  for (double x : v) s += std::fabs(x);
  return s;
}

void expect_close(const double *got, const Vec &want, double bound,
                  const char *what, int n) {
  for (std::size_t i = 0; i < want.size(); ++i)
    ASSERT_NEAR(got[i], want[i], bound) << what << " n=" << n << " at " << i;
}

bool same_bits(const double *a, const double *b, std::size_t count) {
  return std::memcmp(a, b, count * sizeof(double)) == 0;
}

const int kLengths[] = {1, 2, 3, 4, 5, 7, 8, 12, 97, 128, 360, 1009};

TEST(Fftw, RealTransformsMatchDirectSumsAndInvertEachOther) {
  FftPlans plans;
  for (int n : kLengths) {
    const Vec x = sequence(n);
    const std::size_t half = ondo::half_spectrum_length(n);
    const double bound = 1e-13 * abs_sum(x);

    HeapArray<double> in = heap_copy(x);
    HeapArray<double> spectrum = ondo::heap_alloc<double>(2 * half);
    ASSERT_TRUE(plans.real_forward(n, in.get(), spectrum.get()));
    expect_close(spectrum.get(), direct_dft(x, n, true, -1, static_cast<int>(half)),
                 bound, "forward", n);
    EXPECT_TRUE(same_bits(in.get(), x.data(), n)) << "input kept, n=" << n;

    // The imaginary parts at frequency 0 (and n/2) are not part of a real
    // sequence's spectrum and must not matter.
    spectrum[1] = 123.0;
    if (n % 2 == 0) spectrum[2 * half - 1] = -45.0;
    HeapArray<double> back = ondo::heap_alloc<double>(n);
    ASSERT_TRUE(plans.real_inverse(n, spectrum.get(), back.get()));
    for (int s = 0; s < n; ++s)
      ASSERT_NEAR(back[s] / n, x[s], bound) << "round trip n=" << n << " at " << s;
  }
}

TEST(Fftw, SamplesFromHartleyCoefficientsMatchTheInversePlan) {
  FftPlans plans;
  for (int n : {1, 2, 3, 4, 9, 10, 97, 360, 1009}) {
    const std::size_t half = ondo::half_spectrum_length(n);
    const Vec x = sequence(n);
    HeapArray<double> spectrum = heap_copy(x, 2 * half);
    ASSERT_TRUE(plans.real_forward(n, spectrum.get(), spectrum.get()));
    HeapArray<double> h = ondo::heap_alloc<double>(2 * half);
    for (std::size_t k = 0; k < half; ++k) {
      h[k] = spectrum[2 * k] - spectrum[2 * k + 1];
      if (k >= 1 && 2 * k < static_cast<std::size_t>(n))
        h[n - k] = spectrum[2 * k] + spectrum[2 * k + 1];
    }
    HeapArray<double> want = ondo::heap_alloc<double>(n);
    ASSERT_TRUE(plans.real_inverse(n, spectrum.get(), want.get()));
    HeapArray<double> got = ondo::heap_alloc<double>(n);
    ASSERT_TRUE(plans.samples_from_hartley(n, h.get(), got.get()));
    for (int s = 0; s < n; ++s) {
      ASSERT_NEAR(got[s], want[s] / n, 1e-14 * abs_sum(x)) << "n=" << n << " s=" << s;
      ASSERT_NEAR(got[s], x[s], 1e-14 * abs_sum(x)) << "round trip n=" << n << " s=" << s;
    }
  }
}

TEST(Fftw, ComplexTransformsMatchDirectSums) {
  FftPlans plans;
  for (int n : kLengths) {
    const Vec x = sequence(2 * static_cast<std::size_t>(n), 0.17);
    const double bound = 1e-13 * abs_sum(x);
    for (Direction d : {Direction::kForward, Direction::kInverse}) {
      HeapArray<double> in = heap_copy(x);
      HeapArray<double> out = ondo::heap_alloc<double>(2 * static_cast<std::size_t>(n));
      ASSERT_TRUE(plans.complex_transform(n, d, in.get(), out.get()));
      const int sign = d == Direction::kForward ? -1 : 1;
      expect_close(out.get(), direct_dft(x, n, false, sign, n), bound,
                   d == Direction::kForward ? "forward" : "inverse", n);
      EXPECT_TRUE(same_bits(in.get(), x.data(), x.size())) << "input kept, n=" << n;
    }
  }
}

TEST(Fftw, InPlaceGivesTheBitsOfOutOfPlace) {
  FftPlans plans;
  for (int n : {6, 7, 360, 1009}) {
    const std::size_t half = ondo::half_spectrum_length(n);
    const Vec x = sequence(n);
    HeapArray<double> in = heap_copy(x), out = ondo::heap_alloc<double>(2 * half);
    HeapArray<double> both = heap_copy(x, 2 * half);
    ASSERT_TRUE(plans.real_forward(n, in.get(), out.get()));
    ASSERT_TRUE(plans.real_forward(n, both.get(), both.get()));
    EXPECT_TRUE(same_bits(out.get(), both.get(), 2 * half)) << "r2c n=" << n;

    HeapArray<double> y = ondo::heap_alloc<double>(n);
    ASSERT_TRUE(plans.real_inverse(n, out.get(), y.get()));
    ASSERT_TRUE(plans.real_inverse(n, both.get(), both.get()));
    EXPECT_TRUE(same_bits(y.get(), both.get(), n)) << "c2r n=" << n;

    const Vec z = sequence(2 * static_cast<std::size_t>(n), 0.7);
    HeapArray<double> zin = heap_copy(z), zout = ondo::heap_alloc<double>(z.size());
    HeapArray<double> zboth = heap_copy(z);
    ASSERT_TRUE(plans.complex_transform(n, Direction::kForward, zin.get(), zout.get()));
    ASSERT_TRUE(plans.complex_transform(n, Direction::kForward, zboth.get(), zboth.get()));
    EXPECT_TRUE(same_bits(zout.get(), zboth.get(), z.size())) << "c2c n=" << n;
  }
}

// More lengths than the cache holds, on fresh and on oddly placed arrays,
// and all but one length released between the rounds: every transform is
// still right, and a length planned again gives the same bits as the first
// time.
TEST(Fftw, PlansServeNewArraysAndSurviveEviction) {
  FftPlans plans;
  std::vector<Vec> first;
  for (int round = 0; round < 2; ++round) {
    if (round == 1) plans.release_other_lengths(25);
    for (int n = 20; n < 32; ++n) {
      const Vec x = sequence(n);
      const std::size_t half = ondo::half_spectrum_length(n);
      HeapArray<double> in = heap_copy(x), out = ondo::heap_alloc<double>(2 * half);
      ASSERT_TRUE(plans.real_forward(n, in.get(), out.get()));
      Vec got(out.get(), out.get() + 2 * half);
      if (round == 0) {
        expect_close(got.data(), direct_dft(x, n, true, -1, static_cast<int>(half)),
                     1e-13 * abs_sum(x), "aligned", n);
        first.push_back(got);
      } else {
        EXPECT_EQ(got, first[n - 20]) << "replanned n=" << n;
      }
      // One double off the alignment the plan was made for (malloc gives
      // 16 bytes; FFTW tells 8 apart).
      HeapArray<double> shifted = ondo::heap_alloc<double>(n + 1);
      std::memcpy(shifted.get() + 1, x.data(), n * sizeof(double));
      HeapArray<double> shifted_out = ondo::heap_alloc<double>(2 * half + 1);
      ASSERT_TRUE(plans.real_forward(n, shifted.get() + 1, shifted_out.get() + 1));
      expect_close(shifted_out.get() + 1, first[n - 20], 1e-13 * abs_sum(x),
                   "shifted", n);
    }
  }
}

TEST(Fftw, RejectsLengthsBelowOne) {
  FftPlans plans;
  double a[4] = {1, 2, 3, 4}, b[4] = {9, 9, 9, 9};
  EXPECT_FALSE(plans.real_forward(0, a, b));
  EXPECT_FALSE(plans.real_inverse(-3, a, b));
  EXPECT_FALSE(plans.samples_from_hartley(0, b, a));
  EXPECT_FALSE(plans.complex_transform(0, Direction::kInverse, a, b));
  EXPECT_EQ(b[0], 9.0);
}

// The library's thread count must not reach the plans: FFTW's planner
// factorises some lengths differently for different thread counts (196614
// among these).
TEST(Fftw, SameBitsAtAnyThreadCount) {
  for (int n : {1 << 17, 196608, 400009, 3 * 65536 + 6}) {
    const Vec x = sequence(n);
    const std::size_t half = ondo::half_spectrum_length(n);
    Vec one_forward, one_inverse, one_complex;
    for (int threads : {1, 2, 8}) {
      test_threads::Count scope(threads);
      FftPlans plans;
      HeapArray<double> in = heap_copy(x), out = ondo::heap_alloc<double>(2 * half);
      ASSERT_TRUE(plans.real_forward(n, in.get(), out.get()));
      Vec forward(out.get(), out.get() + 2 * half);
      HeapArray<double> y = ondo::heap_alloc<double>(n);
      ASSERT_TRUE(plans.real_inverse(n, out.get(), y.get()));
      Vec inverse(y.get(), y.get() + n);
      HeapArray<double> z = heap_copy(sequence(2 * static_cast<std::size_t>(n), 0.9));
      ASSERT_TRUE(plans.complex_transform(n, Direction::kInverse, z.get(), z.get()));
      Vec complex(z.get(), z.get() + 2 * static_cast<std::size_t>(n));
      if (threads == 1) {
        one_forward = forward, one_inverse = inverse, one_complex = complex;
        continue;
      }
      EXPECT_TRUE(same_bits(forward.data(), one_forward.data(), forward.size()))
          << "r2c n=" << n << " threads=" << threads;
      EXPECT_TRUE(same_bits(inverse.data(), one_inverse.data(), inverse.size()))
          << "c2r n=" << n << " threads=" << threads;
      EXPECT_TRUE(same_bits(complex.data(), one_complex.data(), complex.size()))
          << "c2c n=" << n << " threads=" << threads;
    }
  }
}

#ifdef ONDO_FFTW_THREADS
// Another user of FFTW in the process: its planner's thread count stays as
// it set it, its threaded plans give the same transforms whether or not a
// decomposition's plans are alive, and the library's plans do not follow
// its count.
TEST(Fftw, LeavesAnotherUsersSettingsAsTheyWere) {
  ASSERT_NE(fftw_init_threads(), 0);
  const int n = 1 << 17;
  const Vec x = sequence(n);
  const std::size_t half = ondo::half_spectrum_length(n);
  auto theirs = [&] {
    Vec in = x, out(2 * half);
    fftw_plan plan = fftw_plan_dft_r2c_1d(n, in.data(),
                                          reinterpret_cast<fftw_complex *>(out.data()),
                                          FFTW_ESTIMATE);
    fftw_execute(plan);
    fftw_destroy_plan(plan);
    return out;
  };
  auto ours = [&](int length) {
    FftPlans plans;
    HeapArray<double> in = heap_copy(sequence(length));
    HeapArray<double> out = ondo::heap_alloc<double>(2 * ondo::half_spectrum_length(length));
    EXPECT_TRUE(plans.real_forward(length, in.get(), out.get()));
    return Vec(out.get(), out.get() + 2 * ondo::half_spectrum_length(length));
  };
  const Vec short_alone = ours(1000), long_alone = ours(n);

  fftw_plan_with_nthreads(3);
  const Vec before = theirs();
  {
    FftPlans alive;
    HeapArray<double> in = heap_copy(x), out = ondo::heap_alloc<double>(2 * half);
    ASSERT_TRUE(alive.real_forward(n, in.get(), out.get()));
    EXPECT_EQ(fftw_planner_nthreads(), 3);
    const Vec during = theirs();
    EXPECT_TRUE(same_bits(during.data(), before.data(), during.size()));
  }
  const Vec short_beside = ours(1000), long_beside = ours(n);
  EXPECT_TRUE(same_bits(short_beside.data(), short_alone.data(), short_alone.size()));
  EXPECT_TRUE(same_bits(long_beside.data(), long_alone.data(), long_alone.size()));
  EXPECT_EQ(fftw_planner_nthreads(), 3);
  const Vec after = theirs();
  EXPECT_TRUE(same_bits(after.data(), before.data(), after.size()));
  fftw_plan_with_nthreads(1);
}
#endif

}  // namespace

namespace {

#if defined(__linux__)
// The address space this process maps now, in bytes.
std::size_t mapped_bytes() {
  std::FILE *f = std::fopen("/proc/self/statm", "r");
  unsigned long pages = 0;
  if (f) {
    if (std::fscanf(f, "%lu", &pages) != 1) pages = 0;
    std::fclose(f);
  }
  return static_cast<std::size_t>(pages) * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// FFTW aborts when its own allocation fails: a plan whose space cannot be
// had is refused before FFTW is asked, and the transform fails cleanly,
// the refusal noted; with room again, the same plans make it.
TEST(FftwPlanRoom, RefusesAPlanBeyondTheAddressSpaceLimit) {
  if (std::getenv("ONDO_VALGRIND")) GTEST_SKIP() << "valgrind maps its own limits";
  const int n = 1 << 22;  // a plan of some 64 MiB
  HeapArray<double> x = heap_copy(sequence(n));
  HeapArray<double> half = ondo::heap_alloc<double>(2 * ondo::half_spectrum_length(n));
  FftPlans plans;
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &old), 0);
  const rlimit low{mapped_bytes() + (std::size_t{16} << 20), old.rlim_max};
  const unsigned long refused = ondo::refused_allocations();
  ASSERT_EQ(setrlimit(RLIMIT_AS, &low), 0);
  const bool done = plans.real_forward(n, x.get(), half.get());
  setrlimit(RLIMIT_AS, &old);
  EXPECT_FALSE(done);
  EXPECT_GT(ondo::refused_allocations(), refused);
  EXPECT_TRUE(plans.real_forward(n, x.get(), half.get()));
}
#endif

TEST(FftwPlanRoom, AsksForMoreRoomForLengthsWithALargePrimeFactor) {
  EXPECT_EQ(ondo::plan_bytes(1 << 20, 1), (std::size_t{1} << 20) * 16);
  EXPECT_EQ(ondo::plan_bytes(999983, 1), std::size_t{999983} * 64);
  EXPECT_EQ(ondo::plan_bytes(1000, 1009), std::size_t{1000} * 1009 * 64);
  EXPECT_EQ(ondo::plan_bytes(2000, 2000), std::size_t{4000000} * 16);
}

}  // namespace
