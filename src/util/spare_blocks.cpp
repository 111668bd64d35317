#include "util/spare_blocks.h"

#include <cstdlib>
#include <mutex>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "util/pages.h"
#include "util/platform.h"

namespace ondo {
namespace {

#if defined(__linux__) && defined(MADV_FREE)
constexpr bool kCanKeep = true;

// Marks the whole pages inside the block lazily free.
void mark_lazily_free(void *p, std::size_t bytes) noexcept {
  const PageSpan pages = whole_pages_inside(p, static_cast<char *>(p) + bytes);
  if (pages.bytes) madvise(pages.start, pages.bytes, MADV_FREE);
}
#else
constexpr bool kCanKeep = false;
void mark_lazily_free(void *, std::size_t) noexcept {}
#endif

// The kept blocks, oldest first.
struct Spare {
  void *block;
  std::size_t bytes;
};
std::mutex guard;
Spare kept[kSpareSlots];
int count = 0;
std::size_t total = 0;

// Takes out kept[i], closing the gap so that the order stays.
Spare remove_at(int i) noexcept {
  const Spare out = kept[i];
  for (int j = i + 1; j < count; ++j) kept[j - 1] = kept[j];
  --count;
  total -= out.bytes;
  return out;
}

// A fork while a thread holds the guard would leave it locked in the child
// for good: it is held across fork() and released on both sides.
void lock_for_fork() { guard.lock(); }
void unlock_after_fork() { guard.unlock(); }
[[maybe_unused]] const int fork_handlers_registered =
    register_fork_handlers(lock_for_fork, unlock_after_fork, unlock_after_fork);

}  // namespace

void keep_spare_block(void *p, std::size_t bytes) noexcept {
  if (!p) return;
  if (!kCanKeep || bytes > kSpareBytes) {
    std::free(p);
    return;
  }
  mark_lazily_free(p, bytes);
  void *dropped[kSpareSlots];
  int ndropped = 0;
  {
    std::lock_guard<std::mutex> lock(guard);
    while (count == kSpareSlots || total + bytes > kSpareBytes)
      dropped[ndropped++] = remove_at(0).block;
    kept[count++] = Spare{p, bytes};
    total += bytes;
  }
  for (int i = 0; i < ndropped; ++i) std::free(dropped[i]);
}

void *take_spare_block(std::size_t bytes) noexcept {
  std::lock_guard<std::mutex> lock(guard);
  int best = -1;
  for (int i = 0; i < count; ++i)
    if (kept[i].bytes >= bytes && kept[i].bytes / 2 <= bytes &&
        (best < 0 || kept[i].bytes < kept[best].bytes))
      best = i;
  if (best < 0) return nullptr;
  return remove_at(best).block;
}

void free_spare_blocks() noexcept {
  std::lock_guard<std::mutex> lock(guard);
  while (count > 0) std::free(remove_at(count - 1).block);
}

int spare_block_count() noexcept {
  std::lock_guard<std::mutex> lock(guard);
  return count;
}

}  // namespace ondo
