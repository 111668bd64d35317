#include "util/thread_pool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace ondo {
namespace {

thread_local bool in_task = false;
thread_local bool is_worker = false;

// How long a thread spins, looking for work or for the end of a loop,
// before it sleeps: long enough to carry a worker from one loop of an IMF
// to the next, short enough to give the core back soon.
constexpr std::chrono::microseconds kSpin{50};
constexpr std::chrono::milliseconds kWaitStep{20};

inline void relax() noexcept {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#endif
}

// Spins while keep_spinning() holds, for at most kSpin; returns its last
// value.
template <class Condition>
bool spin_while(const Condition &keep_spinning) noexcept {
  const auto until = std::chrono::steady_clock::now() + kSpin;
  for (unsigned i = 1;; ++i) {
    if (!keep_spinning()) return false;
    relax();
    if (i % 64 == 0 && std::chrono::steady_clock::now() >= until) return true;
  }
}

// The tasks of one loop are numbered from a ticket that also holds the
// loop's number (its generation): a thread that took part in an earlier
// loop can take no task of a later one.
constexpr std::uint64_t ticket_of(std::uint32_t generation, std::uint32_t task) {
  return (static_cast<std::uint64_t>(generation) << 32) | task;
}

class Pool {
 public:
  Pool() = default;
  Pool(const Pool &) = delete;
  Pool &operator=(const Pool &) = delete;
  ~Pool() { stop(); }

  // run_tasks() with `helpers` workers besides the caller; false, having
  // run nothing, when another thread's loop holds the pool.
  bool run(int count, int helpers, TaskFunction task, const void *context,
           WaitFunction wait, const void *wait_context) noexcept {
    if (busy_.exchange(true, std::memory_order_acquire)) return false;
    helpers = grow(helpers);
    std::uint32_t generation;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      generation = ++generation_;
      task_ = task;
      context_ = context;
      count_ = count;
      wanted_ = helpers;
      joined_ = 0;
      done_.store(0, std::memory_order_relaxed);
      ticket_.store(ticket_of(generation, 0), std::memory_order_release);
      posted_.store(generation, std::memory_order_release);
    }
    for (int i = 0; i < helpers; ++i) work_posted_.notify_one();
    take_tasks(generation, task, context, count);
    wait_for_all(count, wait, wait_context);
    busy_.store(false, std::memory_order_release);
    return true;
  }

 private:
  // Starts workers until there are `helpers`; returns how many there are.
  int grow(int helpers) noexcept {
    try {
      while (static_cast<int>(workers_.size()) < helpers)
        workers_.emplace_back([this] { work(); });
    } catch (...) {
      // No more threads to be had: the loop runs on those there are.
    }
    return std::min(helpers, static_cast<int>(workers_.size()));
  }

  void stop() noexcept {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    work_posted_.notify_all();
    for (std::thread &t : workers_) t.join();
  }

  void take_tasks(std::uint32_t generation, TaskFunction task,
                  const void *context, int count) noexcept {
    const bool was_in_task = in_task;
    in_task = true;
    std::uint64_t ticket = ticket_.load(std::memory_order_acquire);
    for (;;) {
      if (ticket >> 32 != generation ||
          static_cast<std::uint32_t>(ticket) >= static_cast<std::uint32_t>(count))
        break;
      if (!ticket_.compare_exchange_weak(ticket, ticket + 1,
                                         std::memory_order_acq_rel))
        continue;
      task(context, static_cast<int>(static_cast<std::uint32_t>(ticket)));
      if (done_.fetch_add(1, std::memory_order_acq_rel) + 1 == count) {
        std::lock_guard<std::mutex> lock(mutex_);
        all_done_.notify_all();
      }
      ticket = ticket_.load(std::memory_order_acquire);
    }
    in_task = was_in_task;
  }

  void wait_for_all(int count, WaitFunction wait, const void *wait_context) noexcept {
    const auto unfinished = [this, count] {
      return done_.load(std::memory_order_acquire) < count;
    };
    if (!spin_while(unfinished)) return;
    std::unique_lock<std::mutex> lock(mutex_);
    while (unfinished()) {
      if (!wait) {
        all_done_.wait(lock);
        continue;
      }
      all_done_.wait_for(lock, kWaitStep);
      lock.unlock();
      wait(wait_context);
      lock.lock();
    }
  }

  void work() noexcept {
    is_worker = true;
    in_task = true;
    std::uint32_t seen = 0;
    for (;;) {
      spin_while([this, seen] {
        return posted_.load(std::memory_order_acquire) == seen;
      });
      std::unique_lock<std::mutex> lock(mutex_);
      work_posted_.wait(lock, [this, seen] {
        return stopping_ || (generation_ != seen && joined_ < wanted_);
      });
      if (stopping_) return;
      seen = generation_;
      ++joined_;
      const TaskFunction task = task_;
      const void *context = context_;
      const int count = count_;
      lock.unlock();
      take_tasks(seen, task, context, count);
    }
  }

  std::atomic<bool> busy_{false};
  std::vector<std::thread> workers_;

  std::mutex mutex_;
  std::condition_variable work_posted_;
  std::condition_variable all_done_;
  bool stopping_ = false;
  // The loop in progress, written under mutex_.
  std::uint32_t generation_ = 0;
  TaskFunction task_ = nullptr;
  const void *context_ = nullptr;
  int count_ = 0;
  int wanted_ = 0;  // workers asked to join it
  int joined_ = 0;  // workers that did

  std::atomic<std::uint32_t> posted_{0};  // generation_, read while spinning
  std::atomic<std::uint64_t> ticket_{0};
  std::atomic<int> done_{0};
};

// The pool, made on first use.  It is stopped when the library is unloaded
// or the process ends, except in a forked child: there its workers' threads
// are gone, and its handles, locks and condition variables (which may
// record waiters of the parent's) are left as they are.
class PoolOwner {
 public:
  ~PoolOwner() {
    if (!forgotten_) delete pool_.load();
  }
  // Null when there is no memory for it.
  Pool *get() noexcept {
    Pool *p = pool_.load(std::memory_order_acquire);
    if (!p) {
      std::lock_guard<std::mutex> lock(making_);
      p = pool_.load(std::memory_order_relaxed);
      if (!p) pool_.store(p = new (std::nothrow) Pool, std::memory_order_release);
    }
    return p;
  }
  void forget() noexcept { forgotten_ = true; }

 private:
  std::atomic<Pool *> pool_{nullptr};
  std::mutex making_;
  bool forgotten_ = false;
};

PoolOwner owner;

void run_here(int count, TaskFunction task, const void *context) noexcept {
  const bool was_in_task = in_task;
  in_task = true;
  for (int i = 0; i < count; ++i) task(context, i);
  in_task = was_in_task;
}

}  // namespace

void run_tasks(int count, int threads, TaskFunction task, const void *context,
               WaitFunction wait, const void *wait_context) noexcept {
  if (count <= 0) return;
  const int helpers = std::min(threads, count) - 1;
  Pool *pool = helpers < 1 || in_task ? nullptr : owner.get();
  if (!pool || !pool->run(count, helpers, task, context, wait, wait_context))
    run_here(count, task, context);
}

bool inside_task() noexcept { return in_task; }

bool on_calling_thread() noexcept { return !is_worker; }

void forget_workers_after_fork() noexcept { owner.forget(); }

}  // namespace ondo
