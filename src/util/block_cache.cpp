/*
 * Recycles long heap blocks through a cache that each thread reaches by its own `active` pointer.
 * release_block offers a block to that cache and frees it when there is none or keep() declines;
 * take_cached_block rounds a request up and looks for the best fit, null sending the caller on to
 * fresh_block. The slots have no lock, so a cache must be active on one thread at a time.
 */
#include "util/block_cache.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "util/heap.h"
#include "util/pages.h"
#include "util/platform.h"

namespace ondo {
namespace {

thread_local BlockCache *active = nullptr;

}  // namespace

std::size_t usable_bytes(void *p) noexcept {
  return malloc_block_bytes(p);
}

BlockCache *BlockCache::make_active(BlockCache *cache) noexcept {
  BlockCache *replaced = active;
  active = cache;
  return replaced;
}

void BlockCache::free_all() noexcept {
  for (int i = 0; i < count_; ++i) std::free(blocks_[i]);
  count_ = 0;
}

BlockCache *active_block_cache() noexcept { return active; }

std::size_t BlockCache::size_class(std::size_t bytes) const noexcept {
  if (bytes < long_block_) return bytes;
  std::size_t power = 1;
  while (power <= bytes / 2) power *= 2;
  // For 300000 bytes, power ends at 262144 and step is 32768; ten steps are needed, giving 327680.
  const std::size_t step = power < 8 ? 1 : power / 8;
  const std::size_t steps = bytes / step + (bytes % step != 0);
  return steps > SIZE_MAX / step ? bytes : steps * step;
}

void *BlockCache::take(std::size_t bytes) noexcept {
  if (bytes < long_block_) return nullptr;
  int best = -1;
  for (int i = 0; i < count_; ++i)
    if (sizes_[i] >= bytes && (best < 0 || sizes_[i] < sizes_[best])) best = i;
  if (best < 0) {
    drop_shorter_than(bytes / 2);
    return nullptr;
  }
  return remove(best);
}

void *BlockCache::remove(int i) noexcept {
  void *p = blocks_[i];
  --count_;
  blocks_[i] = blocks_[count_];
  sizes_[i] = sizes_[count_];
  return p;
}

void BlockCache::drop_shorter_than(std::size_t bytes) noexcept {
  // Runs backwards because remove() fills slot i with the last block, which this order has already
  // checked; going forwards would skip it.
  for (int i = count_ - 1; i >= 0; --i)
    if (sizes_[i] < bytes) std::free(remove(i));
}

bool BlockCache::keep(void *p) noexcept {
  const std::size_t size = usable_bytes(p);
  if (size < long_block_) return false;
  if (count_ == kSlots) {
    int smallest = 0;
    for (int i = 1; i < count_; ++i)
      if (sizes_[i] < sizes_[smallest]) smallest = i;
    if (sizes_[smallest] >= size) return false;
    std::free(blocks_[smallest]);
    blocks_[smallest] = p;
    sizes_[smallest] = size;
    return true;
  }
  blocks_[count_] = p;
  sizes_[count_] = size;
  ++count_;
  return true;
}

void *fresh_block(std::size_t bytes, bool zeroed) noexcept {
  const std::size_t huge = huge_block_bytes(bytes);
  if (huge == 0) return noted(zeroed ? std::calloc(1, bytes) : std::malloc(bytes));
  void *p = noted(huge_aligned_block(huge));
  if (p && zeroed) std::memset(p, 0, bytes);
  return p;
}

void release_block(void *p) noexcept {
  if (!(active && active->keep(p))) std::free(p);
}

// `bytes` is rounded up even when null is returned, so the fresh block the caller then allocates
// can later serve other requests of its class.
void *take_cached_block(std::size_t &bytes) noexcept {
  if (!active) return nullptr;
  bytes = active->size_class(bytes);
  return active->take(bytes);
}

}  // namespace ondo
