#include "util/block_cache.h"

#include <cstdint>
#include <cstdlib>

#include "util/heap.h"
#include "util/platform.h"
#include "util/spare_blocks.h"

namespace ondo {
namespace {

thread_local BlockCache *active = nullptr;

}  // namespace

std::size_t usable_bytes(void *p) noexcept {
  return malloc_block_bytes(p);
}

BlockCache::BlockCache(std::size_t long_block, Leftovers leftovers) noexcept
    : long_block_(long_block), leftovers_(leftovers), replaced_(active) {
  active = this;
}

BlockCache::~BlockCache() {
  for (int i = 0; i < count_; ++i) {
    if (leftovers_ == Leftovers::kKeptForNextCache)
      keep_spare_block(blocks_[i], sizes_[i]);
    else
      std::free(blocks_[i]);
  }
  active = replaced_;
}

BlockCache *active_block_cache() noexcept { return active; }

std::size_t BlockCache::size_class(std::size_t bytes) const noexcept {
  if (bytes < long_block_) return bytes;
  std::size_t power = 1;
  while (power <= bytes / 2) power *= 2;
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
    return taken_from_spares(bytes);
  }
  return remove(best);
}

void *BlockCache::taken_from_spares(std::size_t bytes) noexcept {
  return leftovers_ == Leftovers::kKeptForNextCache ? take_spare_block(bytes)
                                                    : nullptr;
}

void *BlockCache::remove(int i) noexcept {
  void *p = blocks_[i];
  --count_;
  blocks_[i] = blocks_[count_];
  sizes_[i] = sizes_[count_];
  return p;
}

void BlockCache::drop_shorter_than(std::size_t bytes) noexcept {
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

void release_block(void *p) noexcept {
  if (!(active && active->keep(p))) std::free(p);
}

void *take_cached_block(std::size_t &bytes) noexcept {
  if (!active) return nullptr;
  bytes = active->size_class(bytes);
  return active->take(bytes);
}

}  // namespace ondo
