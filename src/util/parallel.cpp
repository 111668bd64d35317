#include "util/parallel.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstring>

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
  return in_forked_child.load() || omp_in_parallel() ? 1 : omp_get_max_threads();
#else
  return 1;
#endif
}

int threads_for(std::size_t terms) noexcept {
  return terms < kMinTermsForThreads ? 1 : max_threads();
}

int side_by_side_threads(int longest) noexcept {
  const int budget = longest > 0 ? kSamplesInFlight / longest : max_threads();
  return std::max(1, std::min(max_threads(), budget));
}

void copy_spread(const double *from, std::size_t n, double *to) noexcept {
  for_each_stretch(n, [from, to](std::size_t a, std::size_t b) {
    std::memcpy(to + a, from + a, (b - a) * sizeof(double));
  });
}

}  // namespace ondo
