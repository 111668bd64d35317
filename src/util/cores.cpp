#include "util/cores.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace ondo {
namespace {

// The tasks running or ready to run on the whole machine, the reader among
// them; -1 when they cannot be read.
int runnable_tasks() noexcept {
  std::FILE *stat = std::fopen("/proc/stat", "r");
  if (!stat) return -1;
  char line[256];
  int tasks = -1;
  while (std::fgets(line, sizeof line, stat)) {
    if (std::strncmp(line, "procs_running ", 14) == 0) {
      tasks = std::atoi(line + 14);
      break;
    }
  }
  std::fclose(stat);
  return tasks;
}

void pause_half_a_millisecond() noexcept {
  const timespec half_ms{0, 500000};
  nanosleep(&half_ms, nullptr);
}

// The count at the start of the environment variable `name` ("4", or
// "4,2" for nested levels), or 0 when it holds none.
int count_in_environment(const char *name) noexcept {
  const char *value = std::getenv(name);
  if (!value) return 0;
  char *end = nullptr;
  const long count = std::strtol(value, &end, 10);
  return end != value && count > 0 && count <= (1L << 20) ? static_cast<int>(count) : 0;
}

int online_processors() noexcept {
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(std::min(online, 1L << 20)) : 1;
}

// The processors in this process's CPU affinity; 0 where it cannot be read.
int affinity_processors() noexcept {
#ifdef CPU_COUNT
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) return CPU_COUNT(&allowed);
#endif
  return 0;
}

}  // namespace

bool runs_on_every_processor() noexcept {
  const int affinity = affinity_processors();
  return affinity == 0 || affinity >= online_processors();
}

int usable_cores() noexcept {
  int cores = affinity_processors();
  if (cores < 1) cores = online_processors();
  for (const char *name : {"OMP_NUM_THREADS", "OMP_THREAD_LIMIT"}) {
    const int limit = count_in_environment(name);
    if (limit > 0) cores = std::min(cores, limit);
  }
  return cores;
}

int free_cores() noexcept {
  const int cores = online_processors();
  int readings[3];
  for (int i = 0; i < 3; ++i) {
    if (i > 0) pause_half_a_millisecond();
    readings[i] = runnable_tasks();
    if (readings[i] < 1) return cores;
  }
  std::sort(readings, readings + 3);
  return std::max(0, cores - (readings[1] - 1));
}

}  // namespace ondo
