// Long blocks kept from one decomposition to the next.  A decomposition
// recycles its scratch blocks while it runs (util/block_cache.h); when it
// ended they went back to the system, and the next call took fresh pages
// again.  On a virtual machine a page fault costs microseconds, and the
// faults on a call's fresh memory came to about 40% of its time at 10^5
// and 10^6 samples (bench/README.md).  Kept here, a block's pages are
// marked lazily free (MADV_FREE): the system takes them back when it needs
// the memory, and until then the next decomposition writes them without a
// fault.  Blocks kept inside the C heap also keep it from shrinking below
// them, so what R and the library free after a call stays mapped for the
// next call too; that is most of the gain, and most of the memory held
// between calls (about 270 MB after a call on 10^6 samples).  A kept block
// is handed out as uninitialised: its pages may read as zeros or as what
// was there.  Where the system cannot mark pages lazily free, nothing is
// kept.
#ifndef ONDO_UTIL_SPARE_BLOCKS_H
#define ONDO_UTIL_SPARE_BLOCKS_H

#include <cstddef>

namespace ondo {

// Blocks kept at most (two decompositions' worth of scratch blocks), and
// their bytes at most (the scratch of a record of about 5 x 10^6 samples).
constexpr int kSpareSlots = 24;
constexpr std::size_t kSpareBytes = std::size_t{1} << 30;

// Keeps the block p from malloc, of `bytes` usable bytes, for a later
// decomposition, making room by freeing the blocks kept longest; frees p
// when it cannot be kept.
void keep_spare_block(void *p, std::size_t bytes) noexcept;

// The smallest kept block of at least `bytes` and at most twice that,
// handed over; null when there is none.
void *take_spare_block(std::size_t bytes) noexcept;

// Frees every kept block: when the library is unloaded, and in tests.
void free_spare_blocks() noexcept;

// The blocks kept now.
int spare_block_count() noexcept;

}  // namespace ondo

#endif
