// Long blocks kept from one decomposition to the next.  A decomposition
// recycles its scratch blocks while it runs (util/block_cache.h), but when
// it ends they go back to the system, and the next one takes fresh pages
// again: on a virtual machine the page faults of a call's scratch cost
// about as much as all the rest of the call (bench/README.md).  Blocks
// kept here have their pages marked lazily free (MADV_FREE): the system
// takes them back whenever it needs the memory, and until then the next
// decomposition writes them without a fault.  A kept block is handed out
// as uninitialised: its pages may read as zeros or as what was there.
// Where the system cannot mark pages lazily free, nothing is kept.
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
