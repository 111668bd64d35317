/*
 * Puts the questions about processors, memory pages, malloc blocks and fork handlers to whichever
 * system the code is built for. Nothing is cached, so each call asks the system again. Where a
 * processor or page query fails, a usable number stands in for the error, so callers can divide by
 * it.
 */
#include "util/platform.h"

#include <algorithm>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <malloc.h>
#include <windows.h>

#include <bitset>
#else
#include <pthread.h>
#include <sched.h>
#include <unistd.h>
#endif

#if defined(__GLIBC__)
#include <malloc.h>
#elif defined(__APPLE__)
#include <malloc/malloc.h>
#endif

namespace ondo {
namespace {

// A processor count as an int: at least 1, at most 2^20.
int processor_count(long long n) noexcept {
  // sysconf() reports failure as -1, which becomes 1 here; clamping before the cast keeps the
  // value within int.
  return static_cast<int>(std::min(std::max(n, 1LL), 1LL << 20));
}

}  // namespace

int online_processors() noexcept {
#if defined(_WIN32)
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return processor_count(info.dwNumberOfProcessors);
#else
  return processor_count(sysconf(_SC_NPROCESSORS_ONLN));
#endif
}

int affinity_processors() noexcept {
#if defined(__linux__) && defined(CPU_COUNT)
  cpu_set_t allowed;
  // A failed call, as when the kernel's mask is larger than cpu_set_t, falls through to the online
  // count below.
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
    return processor_count(CPU_COUNT(&allowed));
#elif defined(_WIN32)
  DWORD_PTR process = 0, system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process)
    return processor_count(
        static_cast<long long>(std::bitset<8 * sizeof(DWORD_PTR)>(process).count()));
#endif
  return online_processors();
}

std::size_t page_bytes() noexcept {
#if defined(_WIN32)
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  const long long page = info.dwPageSize;
#else
  const long long page = sysconf(_SC_PAGESIZE);
#endif
  return page > 0 ? static_cast<std::size_t>(page) : std::size_t{4096};
}

std::size_t malloc_block_bytes(void *p) noexcept {
  // Tested first because _msize() treats null as an invalid parameter.
  if (!p) return 0;
#if defined(__GLIBC__)
  return malloc_usable_size(p);
#elif defined(__APPLE__)
  return malloc_size(p);
#elif defined(_WIN32)
  return _msize(p);
#else
  return 0;
#endif
}

int register_fork_handlers(void (*prepare)(), void (*parent)(),
                           void (*child)()) noexcept {
#if defined(_WIN32)
  (void)prepare;
  (void)parent;
  (void)child;
  return 0;
#else
  // Null handlers are allowed and skipped.
  return pthread_atfork(prepare, parent, child);
#endif
}

}  // namespace ondo
