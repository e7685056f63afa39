// Keeps a fuzz job on the core it runs on. The programs start workers per
// usable core (the CSV reader) or beside the main thread (the run's staging
// load), and thread starts and the address-space flushes that every freed
// buffer then brings to each core cost far more than a small input's parsing;
// on one core the work takes the paths of a one-core machine.
// REFYEARS_FUZZ_ALL_CORES=1 keeps every core, to fuzz the workers too.
#pragma once

#include <sched.h>

#include <cstdlib>
#include <string_view>

namespace refyears::fuzz {

inline void KeepToOneCore() {
  const char* all = std::getenv("REFYEARS_FUZZ_ALL_CORES");
  if (all != nullptr && std::string_view(all) == "1") return;
  const int cpu = sched_getcpu();
  if (cpu < 0) return;
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  sched_setaffinity(0, sizeof(set), &set);
}

}  // namespace refyears::fuzz
