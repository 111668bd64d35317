// Fresh blocks made cheap to write.  A block from the system has no pages
// yet: writing it takes one fault per page, and the faults cost more than
// the writes (first writes to fresh 4 KiB pages run at about 0.35 GB/s on a
// virtual machine).  Long blocks are asked for in huge pages (2 MiB), where
// the system offers them on request, which cuts the faults some 30-fold;
// and a block about to be written whole is mapped ahead in a few large
// stretches, which costs about a third less than fault by fault.  Nothing
// is kept: the pages go back with the block.
#ifndef ONDO_UTIL_PAGES_H
#define ONDO_UTIL_PAGES_H

#include <cstddef>

namespace ondo {

// The whole pages of `page_size` bytes (0: the system's page) inside [from, to):
// the first one's start and their bytes (0 when there is none).  The partial
// pages at either end, which other blocks or the allocator's own words may
// share, are left out.
struct PageSpan {
  void *start;
  std::size_t bytes;
};
PageSpan whole_pages_inside(void *from, void *to, std::size_t page_size = 0) noexcept;

// Asks for huge pages on the whole huge pages inside the `bytes` at p, not
// yet written, when the block is long enough to hold some.  Only advice:
// where the system has none, the block stays as it is.
void advise_huge_pages(void *p, std::size_t bytes) noexcept;

// The bytes a scratch block of `bytes` is given in huge pages (a whole
// number of them), or 0 where it is better left to malloc: the system
// offers no huge pages on request, or the block is short.  A block of a
// megabyte or two in small pages takes hundreds of faults each time it is
// made, in one or two huge pages one or two: the rounding costs at most one
// huge page of memory while the block lives.
std::size_t huge_block_bytes(std::size_t bytes) noexcept;

// A block of `bytes` (from huge_block_bytes()) from the C heap, aligned to
// a huge page and with huge pages asked for; free() releases it.  Null on
// failure.
void *huge_aligned_block(std::size_t bytes) noexcept;

// Maps the whole pages of the n doubles at p for writing, in a few large
// stretches side by side on the policy's threads.  Only advice: where the
// system cannot, or the block is short, the pages are left to the writes.
// Huge pages are asked for by whoever made the block (fresh_block(),
// advise_huge_pages() on a result), once, not here per stretch written.
void map_for_writing(double *p, std::size_t n) noexcept;

// Gives the pages of the C heap's free memory back to the system, where
// the C library can (glibc, macOS, Windows) and there is more of it than a
// call on a short record frees: after a call, so that what it freed is not
// held for the rest of the session.  The allocator keeps free memory of its
// own accord (glibc up to tens of megabytes, grown with the largest blocks
// freed); a long call's next takes fresh pages instead, which huge pages
// make cheap.
void return_free_heap_pages() noexcept;

}  // namespace ondo

#endif
