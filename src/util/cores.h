// How many cores no other program is using right now.
#ifndef ONDO_UTIL_CORES_H
#define ONDO_UTIL_CORES_H

namespace ondo {

// The online processors less the tasks the kernel has running or ready to
// run besides the calling thread (Linux's /proc/stat, "procs_running"):
// the median of three readings half a millisecond apart, so that a task
// that runs for a moment does not count.  Every online processor where the
// count cannot be read; at least 0.
int free_cores() noexcept;

}  // namespace ondo

#endif
