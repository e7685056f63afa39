// refyears-report: the spectrogram, the peaks and the works behind them, from
// the tables a refyears run left in the current folder.
#include <malloc.h>

#include <iostream>

#include "report/options.h"
#include "report/report.h"

int main(int argc, char** argv) {
  using namespace refyears::report;
  // The buffers of a cited year (megabytes each) are mapped and unmapped as a
  // whole, so that memory handed back is really given back: left to adjust
  // itself, the allocator moves them onto the heap of whichever thread freed
  // one, where the space stays held.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  const ParseResult parsed = ParseOptions(argc, argv);
  switch (parsed.outcome) {
    case ParseOutcome::kHelp:
      std::cout << kUsage;
      return 0;
    case ParseOutcome::kVersion:
      std::cout << kVersion;
      return 0;
    case ParseOutcome::kUsageError:
      std::cerr << "refyears-report: " << parsed.error << "\n" << kUsage;
      return 2;
    case ParseOutcome::kRun:
      break;
  }
  return RunReport(parsed.options, std::cout, std::cerr);
}

// GCC says that AddressSanitizer is on with __SANITIZE_ADDRESS__, clang (the
// fuzz build) with __has_feature.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define REFYEARS_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(REFYEARS_ADDRESS_SANITIZER)
// Font and drawing libraries keep caches for the life of the process; the leak
// checker of sanitizer builds is told to pass over them (and only them).
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libpango\nleak:libharfbuzz.so\nleak:libglib-2.0.so\n"
         "leak:libgobject-2.0.so\nleak:librsvg-2.so\nleak:libcairo.so\n";
}
#endif
