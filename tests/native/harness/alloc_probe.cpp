/*
 * Every wrapped heap call takes one lock and goes through the same shared state: it is counted and
 * perhaps refused, then passed to the real allocator, and the block's address is recorded. A scope
 * resets that state on entry and only switches it off on exit, so the last scope's figures stay
 * readable.
 */
#include "harness/alloc_probe.h"

#include <mutex>
#include <unordered_set>

extern "C" {
void *__real_malloc(std::size_t);
void *__real_calloc(std::size_t, std::size_t);
void *__real_realloc(void *, std::size_t);
void __real_free(void *);
}

namespace {

struct ProbeState {
  std::mutex lock;
  bool active = false;
  long fail_at = -1;
  long calls = 0;
  bool fired = false;
  std::unordered_set<void *> live;
};

// Built on first use, so an allocation made during static initialisation already finds it ready.
ProbeState &state() {
  static ProbeState s;
  return s;
}

// Decides, under the lock, whether this allocation call is the one to fail.
bool next_call_fails() {
  ProbeState &s = state();
  if (!s.active) return false;
  // Counting starts at 0, so a fail_at of -1 never matches; the refused call is counted too.
  const bool fail = s.calls == s.fail_at;
  ++s.calls;
  if (fail) s.fired = true;
  return fail;
}

void track(void *p) {
  if (p && state().active) state().live.insert(p);
}

void untrack(void *p) {
  if (p) state().live.erase(p);
}

}  // namespace

extern "C" {

void *__wrap_malloc(std::size_t size) {
  std::lock_guard<std::mutex> g(state().lock);
  if (next_call_fails()) return nullptr;
  void *p = __real_malloc(size);
  track(p);
  return p;
}

void *__wrap_calloc(std::size_t n, std::size_t size) {
  std::lock_guard<std::mutex> g(state().lock);
  if (next_call_fails()) return nullptr;
  void *p = __real_calloc(n, size);
  track(p);
  return p;
}

void *__wrap_realloc(void *old, std::size_t size) {
  std::lock_guard<std::mutex> g(state().lock);
  if (next_call_fails()) return nullptr;
  void *p = __real_realloc(old, size);
  if (p) {
    // A failed realloc leaves the old block allocated, so it stays tracked.
    untrack(old);
    track(p);
  }
  return p;
}

void __wrap_free(void *p) {
  {
    std::lock_guard<std::mutex> g(state().lock);
    // Untracking comes before the real free: afterwards another thread could be given the same
    // address, and its entry would be erased.
    untrack(p);
  }
  __real_free(p);
}

}  // extern "C"

namespace alloc_probe {

FailureScope::FailureScope(long fail_at) {
  std::lock_guard<std::mutex> g(state().lock);
  ProbeState &s = state();
  s.active = true;
  s.fail_at = fail_at;
  s.calls = 0;
  s.fired = false;
  s.live.clear();
}

FailureScope::~FailureScope() {
  std::lock_guard<std::mutex> g(state().lock);
  state().active = false;
}

bool FailureScope::fired() const {
  std::lock_guard<std::mutex> g(state().lock);
  return state().fired;
}

long FailureScope::calls() const {
  std::lock_guard<std::mutex> g(state().lock);
  return state().calls;
}

std::size_t live_blocks() {
  std::lock_guard<std::mutex> g(state().lock);
  return state().live.size();
}

}  // namespace alloc_probe
