#include "util/cores.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "util/platform.h"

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
  std::this_thread::sleep_for(std::chrono::microseconds(500));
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

}  // namespace

bool runs_on_every_processor() noexcept {
  return affinity_processors() >= online_processors();
}

int usable_cores() noexcept {
  int cores = affinity_processors();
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
