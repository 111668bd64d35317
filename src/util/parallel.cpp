#include "util/parallel.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "util/cores.h"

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

// The budget of the call in progress (kNoBudget: none) and the threads it
// was granted once the free cores were counted (0: not counted yet).
std::atomic<int> budget{kNoBudget};
std::atomic<int> granted{0};

// The budget cut to the free cores, counted on first use: counting takes
// about a millisecond, which a call whose loops are all short never pays.
int granted_threads() noexcept {
  int threads = granted.load(std::memory_order_relaxed);
  if (threads == 0) {
    threads = std::max(1, std::min(budget.load(std::memory_order_relaxed),
                                   free_cores()));
    granted.store(threads, std::memory_order_relaxed);
  }
  return threads;
}

}  // namespace

int openmp_threads() noexcept {
#ifdef _OPENMP
  return omp_get_max_threads();
#else
  return 1;
#endif
}

int set_thread_budget(int most) noexcept {
  granted.store(0, std::memory_order_relaxed);
  return budget.exchange(std::max(most, kNoBudget), std::memory_order_relaxed);
}

int max_threads() noexcept {
#ifdef _OPENMP
  if (in_forked_child.load() || omp_in_parallel()) return 1;
  return budget.load(std::memory_order_relaxed) == kNoBudget
             ? omp_get_max_threads()
             : granted_threads();
#else
  return 1;
#endif
}

int threads_for(std::size_t terms) noexcept {
  return terms < kMinTermsForThreads ? 1 : max_threads();
}

int side_by_side_threads(int longest) noexcept {
  const int by_memory = longest > 0 ? kSamplesInFlight / longest : max_threads();
  return std::max(1, std::min(max_threads(), by_memory));
}

void copy_spread(const double *from, std::size_t n, double *to) noexcept {
  for_each_stretch(n, [from, to](std::size_t a, std::size_t b) {
    std::memcpy(to + a, from + a, (b - a) * sizeof(double));
  });
}

}  // namespace ondo
