// Fresh blocks mapped ahead of a pass that writes them whole.  A block
// from the system has no pages yet: writing it takes one fault per page,
// and the faults cost more than the writes.  Asking the kernel for a
// stretch of pages in one call costs about a third less; on many threads
// the faults are spread anyway, and mapping ahead changes little.
#ifndef ONDO_UTIL_PAGES_H
#define ONDO_UTIL_PAGES_H

#include <cstddef>

namespace ondo {

// The whole pages inside [from, to): the first one's start and their bytes
// (0 when there is none).  The partial pages at either end, which other
// blocks or the allocator's own words may share, are left out.
struct PageSpan {
  void *start;
  std::size_t bytes;
};
PageSpan whole_pages_inside(void *from, void *to) noexcept;

// Maps the whole pages of the n doubles at p for writing, in a few large
// stretches side by side on the policy's threads.  Only advice: where the
// system cannot, or the block is short, the pages are left to the writes.
void map_for_writing(double *p, std::size_t n) noexcept;

}  // namespace ondo

#endif
