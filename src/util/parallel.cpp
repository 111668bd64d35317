/*
 * Settles how many threads a loop may use; the pool runs them. max_threads() puts a forked child
 * or a running task first, then the budget, then the default, and threads_for() and
 * side_by_side_threads() can only lower its answer. Budget, default and fork flag are process-wide
 * atomics.
 */
#include "util/parallel.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "util/cores.h"
#include "util/platform.h"
#include "util/thread_pool.h"

namespace ondo {
namespace {

std::atomic<bool> in_forked_child{false};

// Nothing clears the flag: the child stays on one thread for life.
void after_fork_in_child() {
  in_forked_child.store(true);
  forget_workers_after_fork();
}

// Registered once, when the library is loaded.
[[maybe_unused]] const int fork_handler_registered =
    register_fork_handlers(nullptr, nullptr, after_fork_in_child);

// The default thread count (0: not read yet) and the budget of the call in
// progress (kNoBudget: none).
std::atomic<int> default_count{0};
std::atomic<int> budget{kNoBudget};

}  // namespace

int default_threads() noexcept {
  int threads = default_count.load(std::memory_order_relaxed);
  if (threads == 0) {
    threads = usable_cores();
    default_count.store(threads, std::memory_order_relaxed);
  }
  return threads;
}

void set_default_threads(int n) noexcept {
  default_count.store(std::max(n, 0), std::memory_order_relaxed);
}

int set_thread_budget(int most) noexcept {
  return budget.exchange(std::max(most, kNoBudget), std::memory_order_relaxed);
}

int threads_for_call(int asked, bool explicit_request, bool yield_to_load) noexcept {
  const int threads = std::max(1, asked);
  // free_cores() is asked last, only when a cut is possible: 8 asked with 3 free gives 3.
  if (explicit_request || !yield_to_load || threads == 1 ||
      !runs_on_every_processor())
    return threads;
  return std::max(1, std::min(threads, free_cores()));
}

int max_threads() noexcept {
  if (in_forked_child.load() || inside_task()) return 1;
  const int most = budget.load(std::memory_order_relaxed);
  return most == kNoBudget ? default_threads() : most;
}

int threads_for(std::size_t terms) noexcept {
  return terms < kMinTermsForThreads ? 1 : max_threads();
}

int side_by_side_threads(int longest) noexcept {
  // A longest of 2^21 samples allows 4 at once; above 2^23 the division gives 0, raised to 1
  // below.
  const int by_memory = longest > 0 ? kSamplesInFlight / longest : max_threads();
  return std::max(1, std::min(max_threads(), by_memory));
}

void copy_spread(const double *from, std::size_t n, double *to) noexcept {
  // memcpy needs from and to not to overlap.
  for_each_stretch(n, [from, to](std::size_t a, std::size_t b) {
    std::memcpy(to + a, from + a, (b - a) * sizeof(double));
  });
}

}  // namespace ondo
