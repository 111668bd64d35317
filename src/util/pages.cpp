#include "util/pages.h"

#include <cstdint>
#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#elif defined(__APPLE__)
#include <malloc/malloc.h>
#elif defined(_WIN32)
#include <malloc.h>
#endif

#include "util/parallel.h"
#include "util/platform.h"

namespace ondo {
namespace {

// Blocks shorter than this are left to their writes: a few pages fault
// for less than the call costs.
constexpr std::size_t kMinMappedDoubles = std::size_t{1} << 17;

// Blocks shorter than this hold at most one whole huge page; advice on them
// is not worth its call.
constexpr std::size_t kMinHugeBlock = std::size_t{4} << 20;
constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Scratch blocks from this long (a working length of 2^16 doubles) are
// made of whole huge pages.
constexpr std::size_t kMinHugeScratch = std::size_t{1} << 19;

// The C heap's free memory left as it is after a call: what the calls on
// short records (10^5 samples) free and take again.  Given back, the next
// such call took 1.3x as long, its memory faulted in page by page.
constexpr std::size_t kFreeHeapLeft = std::size_t{24} << 20;

#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
void map_pages_inside(double *from, double *to) noexcept {
  const PageSpan pages = whole_pages_inside(from, to);
  if (pages.bytes) madvise(pages.start, pages.bytes, MADV_POPULATE_WRITE);
}
#endif

}  // namespace

PageSpan whole_pages_inside(void *from, void *to, std::size_t page_size) noexcept {
  static const std::uintptr_t system_page = static_cast<std::uintptr_t>(page_bytes());
  const std::uintptr_t page = page_size ? page_size : system_page;
  const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(from) + page - 1) / page * page;
  const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(to) / page * page;
  if (end <= first) return PageSpan{nullptr, 0};
  return PageSpan{reinterpret_cast<void *>(first), end - first};
}

void advise_huge_pages(void *p, std::size_t bytes) noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (!p || bytes < kMinHugeBlock) return;
  const PageSpan pages = whole_pages_inside(p, static_cast<char *>(p) + bytes, kHugePage);
  if (pages.bytes) madvise(pages.start, pages.bytes, MADV_HUGEPAGE);
#else
  (void)p;
  (void)bytes;
#endif
}

std::size_t huge_block_bytes(std::size_t bytes) noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (bytes < kMinHugeScratch || bytes > SIZE_MAX - kHugePage) return 0;
  return (bytes + kHugePage - 1) / kHugePage * kHugePage;
#else
  (void)bytes;
  return 0;
#endif
}

void *huge_aligned_block(std::size_t bytes) noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  void *p = nullptr;
  if (posix_memalign(&p, kHugePage, bytes) != 0) return nullptr;
  madvise(p, bytes, MADV_HUGEPAGE);
  return p;
#else
  (void)bytes;
  return nullptr;
#endif
}

void map_for_writing(double *p, std::size_t n) noexcept {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  if (!p || n < kMinMappedDoubles) return;
  // One stretch per thread: many small calls on many threads contend for
  // the process's memory map.
  const std::size_t threads = static_cast<std::size_t>(max_threads());
  const std::size_t stretch = (n + threads - 1) / threads;
  for_each_stretch(n, [p](std::size_t a, std::size_t b) {
    map_pages_inside(p + a, p + b);
  }, stretch);
#else
  (void)p;
  (void)n;
#endif
}

void return_free_heap_pages() noexcept {
#if defined(__GLIBC__)
#if __GLIBC_PREREQ(2, 33)
  if (mallinfo2().fordblks > kFreeHeapLeft) malloc_trim(kFreeHeapLeft);
#else
  malloc_trim(kFreeHeapLeft);
#endif
#elif defined(__APPLE__)
  malloc_zone_pressure_relief(nullptr, 0);
#elif defined(_WIN32)
  _heapmin();
#endif
}

}  // namespace ondo
