// Long blocks recycled within a decomposition: what is kept and handed
// out, that everything is freed in the end, and that a decomposition gives
// the same bits with recycled blocks as without them.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "fftw/fft_backend.h"
#include "fif/driver.h"
#include "fif/imf_chain.h"
#include "harness/alloc_probe.h"
#include "util/block_cache.h"
#include "util/heap.h"

namespace {

using ondo::BlockCache;
using ondo::HeapArray;
using ondo::heap_alloc;
using Vec = std::vector<double>;

// Counted in bytes, not elements: 1024 bytes are 128 doubles, so an array of 200 doubles (1600
// bytes) is kept on release while one of 10 (80 bytes) goes straight back to the heap.
constexpr std::size_t kLong = 1024;  // bytes from which the tests' caches keep

TEST(BlockCache, KeepsLongBlocksAndHandsOutTheSmallestThatFits) {
  alloc_probe::FailureScope scope;
  {
    BlockCache cache(kLong);
    double *big = nullptr, *small = nullptr;
    {
      // The inner braces release all three arrays while the cache is active. Only their addresses
      // survive in big and small, to be compared and never read through.
      HeapArray<double> a = heap_alloc<double>(1000);  // 8000 bytes
      HeapArray<double> b = heap_alloc<double>(200);   // 1600 bytes
      HeapArray<double> c = heap_alloc<double>(10);    // short: freed
      big = a.get();
      small = b.get();
    }
    EXPECT_EQ(cache.count(), 2);
    const long calls = scope.calls();
    // 150 doubles need 1200 bytes. Both kept blocks would hold them, and the 1600-byte one must be
    // chosen so that the 8000-byte one stays for longer requests.
    HeapArray<double> d = heap_alloc<double>(150);
    EXPECT_EQ(d.get(), small);
    // 7200 bytes fit only the larger block. A recycled block carries whatever its last user left
    // there, so heap_zeroed has to clear it itself; the loop below checks this.
    HeapArray<double> e = ondo::heap_zeroed<double>(900);
    EXPECT_EQ(e.get(), big);
    for (int i = 0; i < 900; ++i) ASSERT_EQ(e[i], 0.0) << i;
    EXPECT_EQ(scope.calls(), calls) << "served without the heap";
    HeapArray<double> f = heap_alloc<double>(150);
    EXPECT_NE(f.get(), nullptr);
    EXPECT_EQ(scope.calls(), calls + 1) << "nothing left: from the heap";
    // A block handed to a caller is the caller's to free.
    std::free(f.release());
  }
  // d and e are declared after the cache and so destroyed before it: their blocks return to it
  // first, and its own end then frees them.
  EXPECT_EQ(alloc_probe::live_blocks(), 0u);
}

// Classes are spaced an eighth of the power of two at or below the size. For 1025 bytes that is
// 1024 / 8 = 128, giving 1152; for 7999984 it is 4194304 / 8 = 524288, and 16 such steps give
// 8388608. Sizes below the cache's threshold, such as 1000, come back unchanged.
TEST(BlockCache, SizeClassesRoundUpByAtMostAnEighth) {
  const BlockCache cache(kLong);
  struct Case {
    std::size_t bytes, rounded;
  } cases[] = {{1000, 1000},          {1024, 1024},          {1025, 1152},
               {4096, 4096},          {7999984, 8388608},    {8023960, 8388608},
               {8388609, 9437184},    {16000088, 16777216},  {48000000, 50331648}};
  for (const Case &c : cases) EXPECT_EQ(cache.size_class(c.bytes), c.rounded) << c.bytes;
  // An eighth of 4 is 0 in whole numbers, and a step of 0 could not be rounded to, hence the lower
  // bound of one byte.
  EXPECT_EQ(BlockCache(1).size_class(5), 5u) << "steps of at least a byte";
  for (std::size_t bytes = kLong; bytes < 100000; bytes += 997) {
    const std::size_t rounded = cache.size_class(bytes);
    EXPECT_GE(rounded, bytes);
    EXPECT_LE(rounded - bytes, bytes / 8) << bytes;
  }
}

TEST(BlockCache, WhenFullTheSmallestGoes) {
  alloc_probe::FailureScope scope;
  {
    BlockCache cache(kLong);
    // Taken while the cache is still empty and held until the slots are full, so that its release
    // is what forces a block out.
    HeapArray<double> larger = heap_alloc<double>(5000);
    std::vector<HeapArray<double>> blocks;
    for (int k = 0; k < BlockCache::kSlots; ++k)
      blocks.push_back(heap_alloc<double>(200 + 10 * k));
    double *smallest = blocks.front().get();
    blocks.clear();
    ASSERT_EQ(cache.count(), BlockCache::kSlots);
    // Smaller than every kept block: freed.
    HeapArray<double>(static_cast<double *>(std::malloc(1100)));
    EXPECT_EQ(cache.count(), BlockCache::kSlots);
    // The extra block is larger, which is still held here. The 1100-byte one was long enough to be
    // kept (over 1024) but is gone.
    EXPECT_EQ(alloc_probe::live_blocks(), static_cast<std::size_t>(BlockCache::kSlots + 1));
    // Larger than any: the smallest makes room.
    larger.reset();
    EXPECT_EQ(cache.count(), BlockCache::kSlots);
    EXPECT_EQ(alloc_probe::live_blocks(), static_cast<std::size_t>(BlockCache::kSlots));
    // The block of 200 doubles was evicted, so this request is served by a longer kept block at
    // another address.
    HeapArray<double> next = heap_alloc<double>(200);
    EXPECT_NE(next.get(), smallest);
  }
  EXPECT_EQ(alloc_probe::live_blocks(), 0u);
}

TEST(BlockCache, ARequestNoneCanServeFreesTheBlocksUnderHalfOfIt) {
  alloc_probe::FailureScope scope;
  {
    BlockCache cache(kLong);
    {
      HeapArray<double> a = heap_alloc<double>(200), b = heap_alloc<double>(400),
                        c = heap_alloc<double>(900);
    }
    ASSERT_EQ(cache.count(), 3);
    // Half of the request is 500 doubles: 200 and 400 lie below it and are freed, 900 is too short
    // to serve but stays.
    HeapArray<double> longer = heap_alloc<double>(1000);  // none is long enough
    EXPECT_EQ(cache.count(), 1) << "the block of 900 is kept, 200 and 400 go";
    EXPECT_EQ(alloc_probe::live_blocks(), 2u);
  }
  EXPECT_EQ(alloc_probe::live_blocks(), 0u);
}

TEST(BlockCache, ServesOnlyItsOwnThreadAndRestoresTheOneItReplaced) {
  BlockCache outer(kLong);
  {
    BlockCache inner(kLong);
    EXPECT_EQ(ondo::active_block_cache(), &inner);
    // The active cache belongs to a thread, so a new thread starts with none even while two caches
    // exist on this one.
    std::thread([] { EXPECT_EQ(ondo::active_block_cache(), nullptr); }).join();
    (void)heap_alloc<double>(1000);
    // The unnamed array above dies at the end of its own statement, so its block has already
    // reached the innermost cache.
    EXPECT_EQ(inner.count(), 1);
  }
  EXPECT_EQ(ondo::active_block_cache(), &outer);
  EXPECT_EQ(outer.count(), 0);
}

TEST(BlockCache, AnIdleCacheServesOnlyWhileAScopeMakesItTheThreads) {
  alloc_probe::FailureScope probe;
  {
    BlockCache outer(kLong);
    {
      BlockCache idle(BlockCache::Idle{}, kLong);
      EXPECT_EQ(ondo::active_block_cache(), &outer) << "made, not active";
      double *kept = nullptr;
      std::thread([&idle, &kept] {
        const ondo::BlockCacheScope scope(idle);
        EXPECT_EQ(ondo::active_block_cache(), &idle);
        // The temporary array is released at the end of this statement, while the scope still
        // makes idle the active cache. The address is kept for comparison only.
        kept = heap_alloc<double>(1000).get();  // released into idle
      }).join();
      // The join orders the other thread's writes to idle and kept before these reads.
      EXPECT_EQ(idle.count(), 1);
      EXPECT_EQ(outer.count(), 0);
      {
        const ondo::BlockCacheScope scope(idle);
        EXPECT_EQ(heap_alloc<double>(900).get(), kept) << "another thread's block, recycled";
      }
      EXPECT_EQ(ondo::active_block_cache(), &outer) << "the scope puts back the one it replaced";
    }
    EXPECT_EQ(ondo::active_block_cache(), &outer) << "an idle cache going leaves the thread's";
  }
  EXPECT_EQ(alloc_probe::live_blocks(), 0u);
}

Vec noise(int n) {
  Vec x(n);
  std::uint64_t state = 99;
  for (double &v : x) {
    // Unsigned arithmetic wraps modulo 2^64, and the fixed start gives the same sequence on every
    // call. The top 53 bits divided by 2^53 lie in [0, 1), so the samples lie in [-0.5, 0.5).
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    v = static_cast<double>(state >> 11) / 9007199254740992.0 - 0.5;
  }
  return x;
}

// The records of a decomposition by the FFT engine, values end to end.
Vec decompose_fft(const Vec &signal) {
  // The driver works in place on the signal it is given, so it gets a copy and the caller's can be
  // decomposed again.
  Vec x = signal;
  MaxMinList extrema{nullptr, 0};
  ondo::FftBackend fft;
  ondo::Decomposition d = ondo::extract_imfs(
      x.data(), static_cast<int>(x.size()),
      ondo::specified_options(ondo::kImfLimit), fft, nullptr, extrema);
  Vec all;
  // A record may have no values, as after a failed allocation, and is then passed over. The values
  // must be copied before release_chain frees them.
  for (const ImfNode *r = &d.head; r; r = r->next)
    if (r->values) all.insert(all.end(), r->values, r->values + x.size());
  ondo::release_chain(d.head);
  return all;
}

TEST(BlockCache, DecompositionIsTheSameBitsAndEveryFailureReleasesAll) {
  const Vec x = noise(300);
  const Vec without = decompose_fft(x);
  {
    BlockCache cache(kLong);
    const Vec with = decompose_fft(x);
    ASSERT_EQ(with.size(), without.size());
    EXPECT_EQ(std::memcmp(with.data(), without.data(), with.size() * sizeof(double)), 0);
    // Without a kept block the comparison above would pass without showing anything about
    // recycling.
    EXPECT_GT(cache.count(), 0);
  }
  // Each run makes its own cache inside the braces, so the count of live blocks is taken after the
  // cache has freed what it kept.
  const long calls = alloc_probe::for_each_allocation_failure([&](alloc_probe::FailureScope &) {
    { BlockCache cache(kLong); (void)decompose_fft(x); }
    EXPECT_EQ(alloc_probe::live_blocks(), 0u);
  });
  EXPECT_GT(calls, 10);
}

}  // namespace
