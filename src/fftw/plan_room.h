// Room for FFTW's plans.  FFTW aborts the process when an allocation of
// its own fails, so before a plan is made the space it will take is made
// sure of; a plan that would not fit is then refused like any other failed
// allocation, and the work stops cleanly.
#ifndef ONDO_FFTW_PLAN_ROOM_H
#define ONDO_FFTW_PLAN_ROOM_H

#include <cstddef>

namespace ondo {

// The bytes a plan (FFTW_ESTIMATE) of a transform of slow x fast values
// (fast = 1 for one dimension) may allocate: about as much as its data
// (8 bytes a value) for lengths of small prime factors, about six times as
// much when a length has a large one (measured on FFTW 3.3.10), with room
// to spare.
std::size_t plan_bytes(int slow, int fast) noexcept;

// Whether those bytes can be had now.
bool room_for_plan(int slow, int fast) noexcept;

}  // namespace ondo

#endif
