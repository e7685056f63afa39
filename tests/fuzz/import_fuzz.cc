// libFuzzer target: a whole run of the program (the import and the analysis)
// on the fuzz input as "scopus.ris", in a scratch folder emptied before each
// input (in memory, under /dev/shm, where the machine has it).
//
// The error handling answers Default wherever the failure permits it and Quit
// otherwise. A run on any export must end normally: a Quit (which the program
// would end with exit code 1), an exception, a table whose frame is broken or
// a table the engine cannot read back is reported as a crash, so that
// libFuzzer keeps the input. Sanitizer reports and hangs are caught by
// libFuzzer itself.
//
//   import_fuzz -max_len=65536 -timeout=10 WORK_CORPUS SEEDS...
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/error.h"
#include "console/output.h"
#include "one_core.h"
#include "run/main_sequence.h"
#include "storage/workareas.h"
#include "support/reader_check.h"
#include "support/support.h"
#include "support/table_dump.h"

namespace {

std::string& ScratchFolder() {
  static std::string folder;
  return folder;
}

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "\nimport_fuzz: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

// Empties the folder of the previous input.
void ClearFolder() {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(ScratchFolder(), ignored)) {
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

// What the run's way out does after a Quit: every table closed, the alternate
// file closed, console output back on.
void CloseEverything() {
  refyears::SetErrorHandler([](const refyears::Error&) { return refyears::Choice::kDefault; });
  refyears::ResetWorkAreas();
  try {
    refyears::SetAlternate(false);
    refyears::SetAlternateFile("");
  } catch (...) {
  }
  refyears::SetConsole(true);
}

void CheckTables() {
  for (const std::string& table : refyears::testing::RunTables()) {
    const std::string path = ScratchFolder() + "/" + table + ".dbf";
    const std::string frame = refyears::testing::CheckTableFrame(path);
    if (!frame.empty()) Fail(frame);
    try {
      refyears::testing::DumpTable(path);
    } catch (const std::exception& failure) {
      Fail(std::string("reading back: ") + failure.what());
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The year-range form reads its keys from standard input and writes its
  // lines to standard output: no keys (the defaults), and no lines.
  if (std::freopen("/dev/null", "r", stdin) == nullptr ||
      std::freopen("/dev/null", "w", stdout) == nullptr) {
    Fail("cannot redirect the standard streams");
  }
  const std::string root =
      access("/dev/shm", W_OK) == 0 ? "/dev/shm" : refyears::testing::TemporaryRoot();
  std::string pattern = root + "/refyears-fuzz-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) Fail("cannot make a scratch folder");
  ScratchFolder() = pattern;
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(ScratchFolder(), ignored);
  });
  return 0;
}

// The run works in the current folder, so each input is run in the scratch
// folder and the folder of the fuzzer (its logs, corpus and artifacts, which
// may be named relative to it) is made current again after it.
class InScratchFolder {
 public:
  InScratchFolder() : before_(std::filesystem::current_path()) {
    std::filesystem::current_path(ScratchFolder());
  }
  ~InScratchFolder() { Leave(); }
  void Leave() {
    std::error_code ignored;
    std::filesystem::current_path(before_, ignored);
  }

 private:
  std::filesystem::path before_;
};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // At the first input, not in LLVMFuzzerInitialize: with -jobs the parent
  // process only starts the jobs, and each job keeps the core it started on.
  static const bool one_core = (refyears::fuzz::KeepToOneCore(), true);
  (void)one_core;
  InScratchFolder in_scratch;
  ClearFolder();
  {
    std::ofstream out(ScratchFolder() + "/scopus.ris", std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) Fail("cannot write scopus.ris");
  }
  refyears::SetErrorHandler([](const refyears::Error& error) {
    return error.can_default ? refyears::Choice::kDefault : refyears::Choice::kQuit;
  });
  char name[] = "refyears";
  char* argv[] = {name, nullptr};
  try {
    refyears::MAIN(1, argv);
  } catch (const refyears::QuitRun& quit) {
    CloseEverything();
    in_scratch.Leave();
    Fail("the run ended with Quit:" + quit.report());
  } catch (const std::exception& failure) {
    CloseEverything();
    in_scratch.Leave();
    Fail(std::string("the run ended with an exception: ") + failure.what());
  }
  in_scratch.Leave();
  CheckTables();
  return 0;
}
