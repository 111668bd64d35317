// Owners for C-heap blocks.  Everything the library hands to a caller comes
// from malloc/calloc; scratch is held in these owners so that every early
// return releases it.
#ifndef ONDO_HEAP_H
#define ONDO_HEAP_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace ondo {

struct FreeDeleter {
  void operator()(void *p) const noexcept { std::free(p); }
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
  const std::size_t bytes = byte_count<T>(n);
  return HeapArray<T>(bytes ? static_cast<T *>(std::malloc(bytes)) : nullptr);
}

// n zero-filled elements; null on failure (or when n is 0).
template <class T>
inline HeapArray<T> heap_zeroed(std::size_t n) noexcept {
  return HeapArray<T>(n ? static_cast<T *>(std::calloc(n, sizeof(T)))
                        : nullptr);
}

}  // namespace ondo

#endif
