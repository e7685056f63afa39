// Helpers shared by the test suites: temporary folders, whole-file reads and
// writes, and running the program or an independent reader as a child process.
#pragma once

#include <string>
#include <vector>

namespace refyears::testing {

// $TMPDIR, or /tmp when it is not set.
std::string TemporaryRoot();

// A fresh temporary folder (under TemporaryRoot()) that becomes the working directory for the
// lifetime of the object; the previous directory and the folder's removal
// are restored on destruction.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
  std::string previous_;
};

std::string ReadFile(const std::string& path);  // "" when missing
bool FileExists(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

struct ProcessResult {
  int exit_code = -1;  // 128 + signal when killed by a signal
  std::string out;
  std::string err;
};

// Runs `argv` in `dir` with `input` on standard input (a pipe, so not a
// terminal), capturing both output streams.
ProcessResult Run(const std::vector<std::string>& argv, const std::string& dir,
                  const std::string& input = "");

// Runs the refyears program built with the tests.
ProcessResult RunRefyears(const std::string& dir, const std::string& input = "",
                          const std::vector<std::string>& args = {});

// Runs a shell command line in `dir` (for the independent readers).
ProcessResult Shell(const std::string& command, const std::string& dir);

std::string SourceDir();  // the repository
std::string CorpusDir();  // the real exports (CMake cache variable REFYEARS_CORPUS_DIR)
std::string Binary();     // the refyears executable

// Whether the corpus folder is there, and the one message with which every
// test that needs it is skipped when it is not.
bool HaveCorpus();
std::string NoCorpusMessage();
#define REFYEARS_REQUIRE_CORPUS() \
  if (!::refyears::testing::HaveCorpus()) GTEST_SKIP() << ::refyears::testing::NoCorpusMessage()

// The exit code of a child process (built with the sanitizers) that a
// sanitizer report ends, so that it is never taken for a run's own exit
// code 1. The support sets it for every child it starts.
constexpr int kSanitizerExitCode = 86;

// Bytes written readably for failure messages: printable ASCII as is, the
// rest as \xNN.
std::string Printable(const std::string& bytes);

}  // namespace refyears::testing
