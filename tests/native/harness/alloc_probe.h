// Allocation-failure injection and leak accounting for the library's C-heap
// use.  The test binary is linked with --wrap=malloc,calloc,realloc,free, so
// every heap call made by the library's objects (and the tests) passes
// through here.  Outside a FailureScope nothing changes.
#ifndef ONDO_TEST_ALLOC_PROBE_H
#define ONDO_TEST_ALLOC_PROBE_H

#include <cstddef>

namespace alloc_probe {

// While alive: counts the heap calls made, makes the call numbered
// `fail_at` (0 = the first one, -1 = none) return null, and tracks every
// block allocated so that live_blocks() tells what has not been freed yet.
class FailureScope {
 public:
  explicit FailureScope(long fail_at = -1);
  ~FailureScope();
  FailureScope(const FailureScope &) = delete;
  FailureScope &operator=(const FailureScope &) = delete;

  // Whether the injected failure happened.
  bool fired() const;
  // Allocation calls (malloc, calloc, realloc) seen so far in this scope.
  long calls() const;
};

// Blocks allocated inside the current (or last) scope and not yet freed.
std::size_t live_blocks();

// Runs `run(scope)` once with each allocation failing in turn, starting with
// the first, until a run completes without reaching the armed call.  Returns
// the number of failing runs, i.e. the allocation calls of a full run.
template <class Run>
long for_each_allocation_failure(Run run) {
  for (long k = 0;; ++k) {
    FailureScope scope(k);
    run(scope);
    if (!scope.fired()) return k;
  }
}

}  // namespace alloc_probe

#endif
