#include "util/memory_limit.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/mman.h>
#endif
#if defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace ondo {

namespace {

std::atomic<unsigned long> &refusals() noexcept {
  static std::atomic<unsigned long> count{0};
  return count;
}

}  // namespace

void note_refused_allocation() noexcept {
  refusals().fetch_add(1, std::memory_order_relaxed);
}

unsigned long refused_allocations() noexcept {
  return refusals().load(std::memory_order_relaxed);
}

// The probe maps the block itself where it can: a large block from malloc,
// once freed, would raise the C heap's threshold for mapping blocks of
// their own to its size, and the blocks below it would then stay in the
// heap after they are freed (in glibc: some 80% more memory at the peak of
// a decomposition).
bool can_allocate(std::size_t bytes) noexcept {
#if defined(__unix__) || defined(__APPLE__)
  void *p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                 -1, 0);
  const bool mapped = p != MAP_FAILED;
  if (mapped) munmap(p, bytes);
#else
  void *p = std::malloc(bytes);
  std::free(p);
  const bool mapped = p != nullptr;
#endif
  if (!mapped) note_refused_allocation();
  return mapped;
}

#if defined(__linux__)
namespace {

constexpr double kUnknown = -1.0;
// cgroup v1 writes "no limit" as a number near 2^63.
constexpr double kNoLimit = 4.0e18;

// The number at the start of the file at `path`, or kUnknown ("max",
// missing or unreadable).
double number_in(const char *path) {
  FILE *f = std::fopen(path, "r");
  if (!f) return kUnknown;
  double value = kUnknown;
  if (std::fscanf(f, "%lf", &value) != 1) value = kUnknown;
  std::fclose(f);
  return value;
}

// The value, in kB, of the line starting with `key` (e.g. "VmSize:") in a
// /proc file, in bytes; kUnknown when there is none.
double kilobytes_field(const char *path, const char *key) {
  FILE *f = std::fopen(path, "r");
  if (!f) return kUnknown;
  char line[256];
  double value = kUnknown;
  const std::size_t length = std::strlen(key);
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, key, length) == 0) {
      value = std::atof(line + length) * 1024.0;
      break;
    }
  std::fclose(f);
  return value;
}

// The value of the line "<key> <number>" of a cgroup's memory.stat, or 0.
double stat_field(const char *path, const char *key) {
  FILE *f = std::fopen(path, "r");
  if (!f) return 0.0;
  char name[128];
  double value = 0.0, found = 0.0;
  while (std::fscanf(f, "%127s %lf", name, &value) == 2)
    if (std::strcmp(name, key) == 0) found = value;
  std::fclose(f);
  return found;
}

double address_space_room() {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
    return kUnknown;
  const double used = kilobytes_field("/proc/self/status", "VmSize:");
  if (used < 0) return kUnknown;
  const double room = static_cast<double>(limit.rlim_cur) - used;
  return room > 0 ? room : 0.0;
}

// The cgroup path of this process for cgroup v2 (the line "0::<path>"),
// or for v1 the line whose controllers include "memory"; false if none.
bool cgroup_path(bool v2, char *path, std::size_t size) {
  FILE *f = std::fopen("/proc/self/cgroup", "r");
  if (!f) return false;
  char line[1024];
  bool found = false;
  while (!found && std::fgets(line, sizeof line, f)) {
    line[std::strcspn(line, "\n")] = '\0';
    char *controllers = std::strchr(line, ':');
    char *where = controllers ? std::strchr(controllers + 1, ':') : nullptr;
    if (!where) continue;
    *where++ = '\0';
    ++controllers;
    if (v2) {
      found = *controllers == '\0';
    } else {
      for (char *c = std::strtok(controllers, ","); c && !found;
           c = std::strtok(nullptr, ","))
        found = std::strcmp(c, "memory") == 0;
    }
    if (found) std::snprintf(path, size, "%s", where);
  }
  std::fclose(f);
  return found;
}

// The least room (limit less usage, the inactive file cache counted as
// free) in the cgroup at `path` under `mount` and its ancestors: a cgroup
// seen from inside a namespace may not be reachable by its full path, and
// an ancestor's limit binds it too.
double cgroup_room_under(const char *mount, char *path, const char *limit_file,
                         const char *usage_file, const char *inactive_key) {
  double least = kUnknown;
  for (;;) {
    char dir[2048], file[2200];
    std::snprintf(dir, sizeof dir, "%s%s", mount, path);
    std::snprintf(file, sizeof file, "%s/%s", dir, limit_file);
    const double limit = number_in(file);
    std::snprintf(file, sizeof file, "%s/%s", dir, usage_file);
    const double usage = number_in(file);
    if (limit >= 0 && limit < kNoLimit && usage >= 0) {
      std::snprintf(file, sizeof file, "%s/memory.stat", dir);
      double room = limit - usage + stat_field(file, inactive_key);
      if (room < 0) room = 0;
      if (room > limit) room = limit;
      if (least < 0 || room < least) least = room;
    }
    char *slash = std::strrchr(path, '/');
    if (!slash) break;
    if (slash == path && path[1] == '\0') break;  // the root: done
    if (slash == path) slash[1] = '\0'; else *slash = '\0';
  }
  return least;
}

double cgroup_room() {
  char path[1024];
  if (cgroup_path(true, path, sizeof path)) {
    const double room = cgroup_room_under("/sys/fs/cgroup", path, "memory.max",
                                          "memory.current", "inactive_file");
    if (room >= 0) return room;
  }
  if (cgroup_path(false, path, sizeof path))
    return cgroup_room_under("/sys/fs/cgroup/memory", path,
                             "memory.limit_in_bytes", "memory.usage_in_bytes",
                             "total_inactive_file");
  return kUnknown;
}

}  // namespace

MemoryRoom memory_room() noexcept {
  return MemoryRoom{address_space_room(), cgroup_room(),
                    kilobytes_field("/proc/meminfo", "MemAvailable:")};
}
#else
MemoryRoom memory_room() noexcept { return MemoryRoom{-1.0, -1.0, -1.0}; }
#endif

}  // namespace ondo
