// What differs between the systems the library builds on (Linux, macOS,
// Windows, other POSIX systems): the processors, the page size, the size
// of a malloc block, handlers around fork() and the sine and cosine of one
// angle.  Every call that only some systems have is made here, under its
// system's #if, with a path for the others.
#ifndef ONDO_UTIL_PLATFORM_H
#define ONDO_UTIL_PLATFORM_H

#include <cmath>
#include <cstddef>

namespace ondo {

// The processors online (on Windows, those of the process's processor
// group); at least 1.
int online_processors() noexcept;

// The processors this process may run on: its CPU affinity on Linux and
// Windows, the online processors elsewhere; at least 1.
int affinity_processors() noexcept;

// The bytes of a memory page.
std::size_t page_bytes() noexcept;

// The bytes the block p from malloc can hold, at least those asked for:
// glibc's malloc_usable_size, macOS's malloc_size, Windows' _msize.  0 for
// null, and where the allocator cannot tell.
std::size_t malloc_block_bytes(void *p) noexcept;

// pthread_atfork(prepare, parent, child) where processes fork; on Windows,
// which has no fork, nothing.  0 on success, as pthread_atfork.
int register_fork_handlers(void (*prepare)(), void (*parent)(),
                           void (*child)()) noexcept;

// The sine and cosine of one angle: glibc's sincos, one call, where it
// exists; elsewhere sin() and cos() of the same angle.
inline void sine_and_cosine(double angle, double *sine, double *cosine) noexcept {
#if defined(__GLIBC__) && defined(_GNU_SOURCE)
  sincos(angle, sine, cosine);
#else
  *sine = std::sin(angle);
  *cosine = std::cos(angle);
#endif
}

}  // namespace ondo

#endif
