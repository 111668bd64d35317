// The driver with controls: the options record, the observer that may stop
// it, and the extremum list of the caller's own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "dft/dft.h"
#include "fif/driver.h"
#include "fif/exact_backend.h"
#include "fif/imf_chain.h"
#include "harness/alloc_probe.h"
#include "harness/scripted_observer.h"
#include "ondo.h"

namespace {

using Vec = std::vector<double>;

// Periods of 9 and 41 samples on a gentle slope: two oscillations far enough apart to be taken out
// separately, and a trend for the residual.
Vec two_tones(int n) {
  Vec x(n);
  for (int i = 0; i < n; ++i)
    x[i] = std::sin(2 * 3.141592653589793 * i / 9) +
           0.7 * std::sin(2 * 3.141592653589793 * i / 41) + 0.002 * i;
  return x;
}

// The IMFs are held as copies because the chain is already released when this is returned: of d,
// only the count may still be read.
struct Outcome {
  ondo::Decomposition d{};
  Vec x;
  std::vector<Vec> imfs;
  std::vector<int> iterations;
  std::vector<double> mask_lengths;
};

Outcome decompose_with(const Vec &signal, const ondo::Options &options,
        ondo::Observer *observer) {
  Outcome r;
  r.x = signal;
  MaxMinList extrema{nullptr, 0};
  ondo::ExactBackend exact;
  r.d = ondo::extract_imfs(r.x.data(), static_cast<int>(r.x.size()), options,
                           exact, observer, extrema);
  // The driver must hand the extremum list back empty, since nobody frees it here.
  EXPECT_EQ(extrema.positions, nullptr);
  const ImfNode *record = &r.d.head;
  // The first record lies inside d itself and the others hang from it. Exactly count of them are
  // IMFs; the record that follows holds the remainder and is not copied.
  for (int k = 0; k < r.d.count; ++k, record = record->next) {
    r.imfs.emplace_back(record->values, record->values + signal.size());
    r.iterations.push_back(record->iterations);
    r.mask_lengths.push_back(record->mask_length);
  }
  ondo::release_chain(r.d.head);
  return r;
}

bool same_bits(const Vec &a, const Vec &b) {
  // The lengths are compared first, so memcmp never reads past the shorter vector. Unlike ==, it
  // tells 0.0 from -0.0.
  return a.size() == b.size() &&
         std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

TEST(Controls, SpecifiedOptionsGiveTheExportedDriversBits) {
  const Vec x = two_tones(300);
  const Outcome with_options = decompose_with(x, ondo::specified_options(ondo::kImfLimit), nullptr);
  Vec copy = x;
  // Goes in as the limit on the number of IMFs and comes back as the number extracted.
  int count = ondo::kImfLimit;
  ImfNode head = FIF_v2_1(copy.data(), 300, &count);
  ASSERT_EQ(count, with_options.d.count);
  const ImfNode *record = &head;
  for (int k = 0; k < count; ++k, record = record->next)
    EXPECT_TRUE(same_bits(Vec(record->values, record->values + 300),
                          with_options.imfs[k]));
  ondo::release_chain(head);
}

TEST(Controls, EachControlActsAsDocumented) {
  const Vec x = two_tones(300);
  const ondo::Options specified = ondo::specified_options(ondo::kImfLimit);
  const Outcome full = decompose_with(x, specified, nullptr);
  ASSERT_GE(full.d.count, 3);

  ondo::Options two = specified;
  two.max_imfs = 2;
  const Outcome capped = decompose_with(x, two, nullptr);
  EXPECT_EQ(capped.d.count, 2);
  // A cap must only end the decomposition sooner, without altering the IMFs before it.
  EXPECT_TRUE(same_bits(capped.imfs[1], full.imfs[1]));

  ondo::Options strict = specified;
  strict.tolerance = 1e-6;
  const Outcome sharper = decompose_with(x, strict, nullptr);
  // Only the first IMF can be compared fairly: both runs extract it from the same signal, while
  // later ones start from residuals that already differ.
  EXPECT_GE(sharper.iterations[0], full.iterations[0]);
  EXPECT_GT(sharper.iterations[0], full.iterations[0] + 10);

  ondo::Options once = specified;
  once.max_iterations = 1;
  for (int F : decompose_with(x, once, nullptr).iterations) EXPECT_EQ(F, 1);

  ondo::Options wide = specified;
  // A factor of 4 lengthens every mask the rule gives, so each IMF takes out more at once and
  // fewer are found.
  wide.mask_factor = 4;
  EXPECT_LT(decompose_with(x, wide, nullptr).d.count, full.d.count);

  ondo::Options early = specified;
  // The extrema are counted before the first IMF, and 300 samples cannot have this many, so
  // nothing is extracted.
  early.stop_extrema = 1000000;  // more than any signal here has
  EXPECT_EQ(decompose_with(x, early, nullptr).d.count, 0);
}

TEST(Controls, ObserverHearsOfEveryImf) {
  // Questions are numbered from 0, so -1 matches none and the observer never says stop.
  ScriptedObserver observer(-1);
  const Outcome r = decompose_with(two_tones(300), ondo::specified_options(ondo::kImfLimit),
                    &observer);
  EXPECT_EQ(observer.imfs_reported(), r.d.count);
  EXPECT_GT(observer.asked(), r.d.count);
  // The last report says why the decomposition ended: too few extrema left
  // (at most stop_extrema), with the last IMF's mask, on the whole signal.
  const ondo::ImfDone &last = observer.last_done();
  EXPECT_LE(last.extrema, ondo::specified_options(ondo::kImfLimit).stop_extrema);
  EXPECT_EQ(last.mask_length, r.mask_lengths.back());
  EXPECT_EQ(last.length, 300);
}

// The observer says stop at each of its questions in turn: the chain keeps
// the IMFs completed before, bit for bit, and nothing stays allocated.
TEST(Controls, AStopAtAnyPointReleasesEverything) {
  const Vec x = two_tones(200);
  const ondo::Options specified = ondo::specified_options(ondo::kImfLimit);
  const Outcome full = decompose_with(x, specified, nullptr);
  // The loop has no fixed end because the number of questions is not known beforehand. It stops at
  // the first number that no question reaches, where the run must be complete.
  for (long stop_at = 0;; ++stop_at) {
    SCOPED_TRACE(testing::Message() << "stop at question " << stop_at);
    ScriptedObserver observer(stop_at);
    Outcome stopped;
    {
      alloc_probe::FailureScope probe;
      stopped = decompose_with(x, specified, &observer);
      EXPECT_EQ(alloc_probe::live_blocks(), 0u);
    }
    // A stop at question k means that k + 1 were asked, so asked() no greater than stop_at shows
    // that the stop was never given.
    if (observer.asked() <= stop_at) {
      EXPECT_EQ(stopped.d.count, full.d.count);
      break;
    }
    EXPECT_LT(stopped.d.count, full.d.count);
    for (int k = 0; k < stopped.d.count; ++k)
      EXPECT_TRUE(same_bits(stopped.imfs[k], full.imfs[k])) << "IMF " << k;
  }
}

TEST(Controls, ALongTransformIsStoppedBetweenBlocks) {
  // 2^13 outputs of 2^13 terms: several blocks, the first question before
  // the first block.
  const int n = 1 << 13;
  Vec x(n, 1.0);
  // Answering stop at question 1 lets the first block be computed, so the result buffer must
  // already exist when the transform gives up and has to be freed.
  ScriptedObserver observer(1);
  alloc_probe::FailureScope probe;
  EXPECT_EQ(ondo::real_dft(x.data(), n, &observer), nullptr);
  EXPECT_EQ(observer.asked(), 2);
  EXPECT_EQ(alloc_probe::live_blocks(), 0u);
}

TEST(Controls, ACallersOwnExtremumListLeavesMaxMinAlone) {
  int count = 0;
  Vec x = two_tones(100);
  // A limit of 0 extracts nothing, but the head still owns a copy of the signal and has to be
  // released.
  ImfNode head = FIF_v2_1(x.data(), 100, &count);  // empties MaxMin
  ondo::release_chain(head);
  // The address of a local variable stands in for a list. Freeing it would be an error, so the
  // test also notices a driver that merely clears MaxMin.
  int marker = 7;
  MaxMin = MaxMinList{&marker, 1};
  decompose_with(two_tones(100), ondo::specified_options(ondo::kImfLimit), nullptr);
  EXPECT_EQ(MaxMin.positions, &marker);
  // Must be reset before marker goes out of scope, because the exported driver frees whatever list
  // it finds in MaxMin.
  MaxMin = MaxMinList{nullptr, 0};
}

}  // namespace
