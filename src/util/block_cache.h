// Long scratch blocks kept for reuse while one decomposition runs.  Every
// IMF needs the same handful of arrays of the working length; taken fresh
// from the system each time, their pages are mapped and cleared again and
// again, which costs as much as the transforms.  While a BlockCache is alive
// on a thread, the long blocks its HeapArray owners release there are kept
// instead of freed, and the long blocks heap_alloc/heap_zeroed ask for there
// come from them when one is large enough.  When the cache goes, it frees
// what it holds: nothing is kept from one call to the next.  Elsewhere, and
// on other threads, nothing changes.
#ifndef ONDO_UTIL_BLOCK_CACHE_H
#define ONDO_UTIL_BLOCK_CACHE_H

#include <cstddef>

namespace ondo {

class BlockCache {
 public:
  // Blocks shorter than this are left to malloc, which serves them from
  // memory it already has.
  static constexpr std::size_t kLongBlock = std::size_t{1} << 18;
  // Blocks kept at most: enough for every array of the working length an
  // IMF has alive at once.
  static constexpr int kSlots = 12;

  // Becomes the calling thread's cache until it goes (then the one it
  // replaced is again); it keeps blocks of at least `long_block` bytes.
  explicit BlockCache(std::size_t long_block = kLongBlock) noexcept
      : long_block_(long_block), replaced_(make_active(this)), activated_(true) {}
  // A cache that is no thread's until a BlockCacheScope makes it one's for
  // a while: the cache of a task that runs on any thread, one at a time.
  struct Idle {};
  explicit BlockCache(Idle, std::size_t long_block = kLongBlock) noexcept
      : long_block_(long_block), replaced_(nullptr), activated_(false) {}
  ~BlockCache() {
    free_all();
    if (activated_) make_active(replaced_);
  }
  BlockCache(const BlockCache &) = delete;
  BlockCache &operator=(const BlockCache &) = delete;

  // The bytes a long block of `bytes` is given: rounded up to the next of
  // eight steps between powers of two (2^k, 1.125 * 2^k, ...), at most an
  // eighth more, so that arrays of nearly the same length (a record, a
  // compacted copy, half a spectrum) take one another's blocks.  Short
  // sizes are left as they are.
  std::size_t size_class(std::size_t bytes) const noexcept;

  // A kept block of at least `bytes`, the smallest there is, handed over;
  // null when none is large enough or `bytes` is not long.  A long request
  // that none can serve means the arrays have grown (a longer working
  // length): the blocks shorter than half of it are freed then.
  void *take(std::size_t bytes) noexcept;

  // Keeps the long block p; when every slot is taken, the smallest block
  // is freed to make room.  False (p untouched) when p is not long, cannot
  // be measured or would itself be the smallest.
  bool keep(void *p) noexcept;

  // The blocks kept now.
  int count() const noexcept { return count_; }

  // Makes `cache` the calling thread's cache; returns the one it replaces.
  static BlockCache *make_active(BlockCache *cache) noexcept;
  // Frees every kept block.
  void free_all() noexcept;

 private:

  void *remove(int i) noexcept;  // block i, taken out of the slots
  void drop_shorter_than(std::size_t bytes) noexcept;

  std::size_t long_block_;
  void *blocks_[kSlots] = {};
  std::size_t sizes_[kSlots] = {};
  int count_ = 0;
  BlockCache *replaced_;
  bool activated_;
};

// Makes `cache` the calling thread's cache while it lives.
class BlockCacheScope {
 public:
  explicit BlockCacheScope(BlockCache &cache) noexcept
      : replaced_(BlockCache::make_active(&cache)) {}
  ~BlockCacheScope() { BlockCache::make_active(replaced_); }
  BlockCacheScope(const BlockCacheScope &) = delete;
  BlockCacheScope &operator=(const BlockCacheScope &) = delete;

 private:
  BlockCache *replaced_;
};

// The bytes the block p from malloc can hold; 0 for null, or where the C
// library cannot tell (then no block is kept).
std::size_t usable_bytes(void *p) noexcept;

// The calling thread's cache, or null.
BlockCache *active_block_cache() noexcept;

}  // namespace ondo

#endif
