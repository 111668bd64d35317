// How many cores this process may use, and how many no other program is
// using right now.
#ifndef ONDO_UTIL_CORES_H
#define ONDO_UTIL_CORES_H

namespace ondo {

// The online processors less the tasks the kernel has running or ready to
// run besides the calling thread (Linux's /proc/stat, "procs_running"):
// the median of three readings half a millisecond apart, so that a task
// that runs for a moment does not count.  Every online processor where the
// count cannot be read; at least 0.
int free_cores() noexcept;

// Whether this process may run on every online processor, so that the
// machine's load is load on its processors too.
bool runs_on_every_processor() noexcept;

// The processors this process may run on (its CPU affinity), no more than
// the environment variables OMP_NUM_THREADS and OMP_THREAD_LIMIT say when
// they hold a count, as numerical libraries read them; at least 1.
int usable_cores() noexcept;

}  // namespace ondo

#endif
