// One run per folder: a second run while the first is under way ends through
// the error box with exit code 1 and changes no file, and the first run's
// files come out as those of a run alone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "support/support.h"

namespace refyears {
namespace {

using testing::ReadFile;
using testing::RunRefyears;
using testing::ScratchDir;

std::map<std::string, std::string> FolderContents(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    files[entry.path().filename().string()] = ReadFile(entry.path().string());
  }
  return files;
}

// A run of refyears in the background whose standard input stays open until
// Finish, so that it waits in the year-range form with the folder held.
class BackgroundRun {
 public:
  explicit BackgroundRun(const std::string& dir) {
    int in[2];
    if (pipe(in) != 0) throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      close(in[0]);
      close(in[1]);
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      if (chdir(dir.c_str()) != 0) _exit(126);
      execl(testing::Binary().c_str(), testing::Binary().c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    input_ = in[1];
  }
  ~BackgroundRun() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      Finish();
    }
  }

  // Whether the run holds an flock on `dir`, as /proc/locks lists it (looking
  // does not take the lock, so it cannot disturb the run).
  bool HoldsLockOn(const std::string& dir) const {
    struct stat st;
    if (stat(dir.c_str(), &st) != 0) return false;
    const std::string owner = " " + std::to_string(pid_) + " ";
    const std::string inode = ":" + std::to_string(st.st_ino) + " ";
    std::istringstream locks(ReadFile("/proc/locks"));
    for (std::string line; std::getline(locks, line);) {
      if (line.find("FLOCK") != std::string::npos && line.find(owner) != std::string::npos &&
          line.find(inode) != std::string::npos) {
        return true;
      }
    }
    return false;
  }

  // Ends the input (the form takes its defaults) and waits; the exit code.
  int Finish() {
    if (input_ >= 0) close(input_);
    input_ = -1;
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
};

bool WaitUntil(const std::function<bool()>& condition) {
  for (int i = 0; i < 400; ++i) {  // 20 s at most, for a busy machine
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// Quit typed, the end of input, and Retry (which asks again while the
// folder is still held) and then the end of input.
TEST(FolderLock, ASecondRunEndsThroughTheBoxAndTheFirstRunsAsIfAlone) {
  const std::string sample = ReadFile(testing::SourceDir() + "/examples/scopus.ris");
  ScratchDir alone;
  testing::WriteFile("scopus.ris", sample);
  ASSERT_EQ(RunRefyears(alone.path()).exit_code, 0);
  const auto expected = FolderContents(alone.path());

  ScratchDir dir;
  testing::WriteFile("scopus.ris", sample);
  BackgroundRun first(dir.path());
  ASSERT_TRUE(WaitUntil([&] { return first.HoldsLockOn(dir.path()); }));
  // The form waits for keys: the tables of the import are written by now.
  ASSERT_TRUE(WaitUntil([&] { return testing::FileExists("rpys.dbf"); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const auto while_first_runs = FolderContents(dir.path());

  struct Answer {
    const char* keys;
    size_t boxes;
  };
  for (const Answer& answer : {Answer{"Q", 1}, Answer{"", 1}, Answer{"R", 2}}) {
    SCOPED_TRACE(testing::Printable(answer.keys));
    auto second = RunRefyears(dir.path(), answer.keys);
    EXPECT_EQ(second.exit_code, 1);
    const std::string first_line =
        "Error BASE/2020  Another run is using the folder: " + dir.path();
    size_t boxes = 0;
    for (size_t at = second.out.find(first_line + "\n(DOS Error 32)\nQuit, Retry?\n");
         at != std::string::npos; at = second.out.find(first_line, at + 1)) {
      ++boxes;
    }
    EXPECT_EQ(boxes, answer.boxes) << second.out;
    EXPECT_EQ(second.err.rfind("\r\n" + first_line + " (DOS Error 32)", 0), 0u)
        << testing::Printable(second.err);
    EXPECT_EQ(FolderContents(dir.path()), while_first_runs);
  }

  EXPECT_EQ(first.Finish(), 0);
  const auto left = FolderContents(dir.path());
  ASSERT_EQ(left.size(), expected.size());
  for (const auto& [name, bytes] : expected) {
    EXPECT_TRUE(left.count(name) && left.at(name) == bytes) << name;
  }
}

// The lock ends with the run: runs one after the other in a folder all work.
TEST(FolderLock, ReleasedAtTheEndOfARun) {
  ScratchDir dir;
  testing::WriteFile("scopus.ris", ReadFile(testing::SourceDir() + "/examples/scopus.ris"));
  EXPECT_EQ(RunRefyears(dir.path()).exit_code, 0);
  EXPECT_EQ(RunRefyears(dir.path()).exit_code, 0);
  // A run ended by Quit (a folder stands where the memo file goes) lets go too.
  ASSERT_EQ(unlink("ti.dbt"), 0);
  ASSERT_EQ(mkdir("ti.dbt", 0755), 0);
  EXPECT_EQ(RunRefyears(dir.path()).exit_code, 1);
  ASSERT_EQ(rmdir("ti.dbt"), 0);
  EXPECT_EQ(RunRefyears(dir.path()).exit_code, 0);
}

}  // namespace
}  // namespace refyears
