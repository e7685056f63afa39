// A libFuzzer target over one entry of entries.h, named by REFYEARS_FUZZ_TARGET
// at build time: the input goes straight to the parsing code, in process.
#include <sched.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "entries.h"

namespace {

// Keeps the process on the core it runs on. The CSV reader starts a worker
// per usable core for every input, and thread starts and the address-space
// flushes they bring cost far more than a small input's parsing; on one core
// it prepares the records in the calling thread, as on a one-core machine.
// REFYEARS_FUZZ_ALL_CORES=1 keeps every core, to fuzz the workers too.
void KeepToOneCore() {
  const char* all = std::getenv("REFYEARS_FUZZ_ALL_CORES");
  if (all != nullptr && std::string(all) == "1") return;
  const int cpu = sched_getcpu();
  if (cpu < 0) return;
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  sched_setaffinity(0, sizeof(set), &set);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Here rather than in LLVMFuzzerInitialize: with -jobs the parent process
  // only starts the jobs, and each job keeps the core it was started on.
  static const refyears::fuzz::Target* target = [] {
    KeepToOneCore();
    return refyears::fuzz::FindTarget(REFYEARS_FUZZ_TARGET);
  }();
  if (target == nullptr) std::abort();
  const std::string fault = target->run(data, size);
  if (!fault.empty()) {
    std::fprintf(stderr, "\n%s_fuzz: %s\n", REFYEARS_FUZZ_TARGET, fault.c_str());
    std::fflush(stderr);
    std::abort();
  }
  return 0;
}
