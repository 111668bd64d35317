#include "util/pages.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "util/parallel.h"
#include "util/platform.h"

namespace ondo {
namespace {

// Blocks shorter than this are left to their writes: a few pages fault
// for less than the call costs.
constexpr std::size_t kMinMappedDoubles = std::size_t{1} << 17;

#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
void map_pages_inside(double *from, double *to) noexcept {
  const PageSpan pages = whole_pages_inside(from, to);
  if (pages.bytes) madvise(pages.start, pages.bytes, MADV_POPULATE_WRITE);
}
#endif

}  // namespace

PageSpan whole_pages_inside(void *from, void *to) noexcept {
  static const std::uintptr_t page = static_cast<std::uintptr_t>(page_bytes());
  const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(from) + page - 1) / page * page;
  const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(to) / page * page;
  if (end <= first) return PageSpan{nullptr, 0};
  return PageSpan{reinterpret_cast<void *>(first), end - first};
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

}  // namespace ondo
