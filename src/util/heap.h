// Owners for C-heap blocks.  Everything the library hands to a caller comes
// from malloc/calloc; scratch is held in these owners so that every early
// return releases it.  While a BlockCache is alive on the thread, long blocks
// are recycled through it (util/block_cache.h).
#ifndef ONDO_HEAP_H
#define ONDO_HEAP_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "util/memory_limit.h"

namespace ondo {

// free(p), or p kept by the thread's BlockCache.
void release_block(void *p) noexcept;
// A block of at least `bytes` from the thread's BlockCache, or null.  While
// a cache is active, a long request is first rounded up to its size class
// (util/block_cache.h), so that the caller asks the heap for that much.
void *take_cached_block(std::size_t &bytes) noexcept;

// A block of `bytes` from the C heap, zero-filled when asked, with huge
// pages asked for when it is long (util/pages.h); null, the refusal noted,
// on failure.
void *fresh_block(std::size_t bytes, bool zeroed) noexcept;

// p, a block from the C heap, with a refusal noted when it is null.
inline void *noted(void *p) noexcept {
  if (!p) note_refused_allocation();
  return p;
}

struct FreeDeleter {
  void operator()(void *p) const noexcept { release_block(p); }
};

template <class T>
using HeapArray = std::unique_ptr<T[], FreeDeleter>;

// Byte count of n elements, or 0 when it cannot be represented.
template <class T>
inline std::size_t byte_count(std::size_t n) noexcept {
  return n > SIZE_MAX / sizeof(T) ? 0 : n * sizeof(T);
}

// n uninitialised elements; null on failure (or when n is 0).
template <class T>
inline HeapArray<T> heap_alloc(std::size_t n) noexcept {
  std::size_t bytes = byte_count<T>(n);
  if (!bytes) return nullptr;
  void *p = take_cached_block(bytes);
  return HeapArray<T>(static_cast<T *>(p ? p : fresh_block(bytes, false)));
}

// n uninitialised elements from the heap, never a recycled block: for an
// array handed over to a caller, which frees it.  Null on failure (or when
// n is 0).
template <class T>
inline HeapArray<T> heap_alloc_exact(std::size_t n) noexcept {
  const std::size_t bytes = byte_count<T>(n);
  return HeapArray<T>(bytes ? static_cast<T *>(fresh_block(bytes, false)) : nullptr);
}

// n zero-filled elements; null on failure (or when n is 0).
template <class T>
inline HeapArray<T> heap_zeroed(std::size_t n) noexcept {
  const std::size_t bytes = byte_count<T>(n);
  if (!bytes) return nullptr;
  std::size_t block = bytes;
  if (void *p = take_cached_block(block))
    return HeapArray<T>(static_cast<T *>(std::memset(p, 0, bytes)));
  return HeapArray<T>(static_cast<T *>(fresh_block(block, true)));
}

}  // namespace ondo

#endif
