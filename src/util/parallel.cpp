#include "util/parallel.h"

#include <pthread.h>

#include <atomic>

#ifdef _OPENMP
#include <omp.h>
#endif

namespace ondo {
namespace {

std::atomic<bool> in_forked_child{false};

void after_fork_in_child() { in_forked_child.store(true); }

// Registered once, when the library is loaded.
[[maybe_unused]] const int fork_handler_registered =
    pthread_atfork(nullptr, nullptr, after_fork_in_child);

}  // namespace

int max_threads() noexcept {
#ifdef _OPENMP
  return in_forked_child.load() ? 1 : omp_get_max_threads();
#else
  return 1;
#endif
}

int threads_for(std::size_t terms) noexcept {
  return terms < kMinTermsForThreads ? 1 : max_threads();
}

}  // namespace ondo
