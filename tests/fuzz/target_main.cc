// A libFuzzer target over one entry of entries.h, named by REFYEARS_FUZZ_TARGET
// at build time: the input goes straight to the parsing code, in process.
#include <cstdio>
#include <cstdlib>

#include "entries.h"
#include "one_core.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Here rather than in LLVMFuzzerInitialize: with -jobs the parent process
  // only starts the jobs, and each job keeps the core it was started on.
  static const refyears::fuzz::Target* target = [] {
    refyears::fuzz::KeepToOneCore();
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
