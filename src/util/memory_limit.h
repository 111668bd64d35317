// How much more memory this process can get, read before a large
// allocation so that a call can refuse work that would not fit rather than
// fail part-way, and a probe for a block of a given size.
#ifndef ONDO_MEMORY_LIMIT_H
#define ONDO_MEMORY_LIMIT_H

#include <cstddef>

namespace ondo {

// Bytes this process can still get under each of the limits that bound it;
// each negative when that limit is unknown or absent (on systems other than
// Linux, all of them).
struct MemoryRoom {
  double address_space;  // RLIMIT_AS (ulimit -v) less the address space in use
  double cgroup;         // the cgroup's memory limit less its usage (v2 or v1)
  double available;      // MemAvailable of /proc/meminfo
};

MemoryRoom memory_room() noexcept;

// Whether a block of `bytes` can be had now: one is mapped and released at
// once (address space, not pages: nothing is written to it).  A refusal is
// noted as below.
bool can_allocate(std::size_t bytes) noexcept;

// Refused allocations of the library, counted over the process: a routine
// that compares the count before and after a run knows that the run was cut
// short by memory (the driver ends quietly with the IMFs it has).
void note_refused_allocation() noexcept;
unsigned long refused_allocations() noexcept;

}  // namespace ondo

#endif
