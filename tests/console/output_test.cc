// The alternate file: created or emptied when set, each line CR LF and the
// text, the end-of-file mark at the close, and its failures handed to the
// error handling.
#include "console/output.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/error.h"
#include "support/error_recorder.h"
#include "support/support.h"

namespace refyears {
namespace {

using testing::FileExists;
using testing::Printable;
using testing::ReadFile;
using testing::ScratchDir;
using testing::WriteFile;

// Console output off, so that nothing of these tests reaches standard output.
class AlternateFileTest : public ::testing::Test {
 protected:
  AlternateFileTest() { SetConsole(false); }
  ~AlternateFileTest() override {
    SetAlternate(false);
    recorder_.Answer(Choice::kQuit);
    try {
      SetAlternateFile("");
    } catch (const QuitRun&) {
    }
    SetConsole(true);
  }

  // Records each error and answers with the next of `answers` (Quit after them).
  void Answer(std::vector<Choice> answers) { recorder_.AnswerInTurn(std::move(answers)); }

  ScratchDir dir_;
  testing::ErrorRecorder recorder_;
  std::vector<Error>& errors_ = recorder_.errors;
};

TEST_F(AlternateFileTest, HoldsTheLinesWrittenWhileAlternateOutputIsOnAndTheMark) {
  SetAlternateFile("temp.txt");
  QOUT("before");
  SetAlternate(true);
  QOUT("n1       | Alpha.\r");
  QOUT("");
  QOUT(std::string("\0\xff", 2));
  SetAlternate(false);
  QOUT("after");
  SetAlternateFile("");
  EXPECT_EQ(Printable(ReadFile("temp.txt")),
            Printable(std::string("\r\nn1       | Alpha.\r\r\n\r\n\0\xff\x1a", 27)));
}

TEST_F(AlternateFileTest, AFileWithoutLinesHoldsOnlyTheMark) {
  WriteFile("temp.txt", "an earlier run's abstracts");
  SetAlternateFile("temp.txt");
  SetAlternate(true);
  SetAlternate(false);
  SetAlternateFile("");
  EXPECT_EQ(ReadFile("temp.txt"), "\x1a");
  SetAlternateFile("");  // nothing open: nothing happens
  EXPECT_EQ(ReadFile("temp.txt"), "\x1a");
}

TEST_F(AlternateFileTest, SettingAnotherFileClosesTheFirstWithItsMark) {
  SetAlternate(true);
  SetAlternateFile("one");
  QOUT("a");
  SetAlternateFile("two.log");
  QOUT("b");
  SetAlternateFile("");
  EXPECT_EQ(ReadFile("one.txt"), "\r\na\x1a") << "a name without extension gets .txt";
  EXPECT_EQ(ReadFile("two.log"), "\r\nb\x1a");
  EXPECT_FALSE(FileExists("two.log.txt"));
}

TEST_F(AlternateFileTest, LinesBeyondTheBufferArriveWholeAndInOrder) {
  SetAlternateFile("temp.txt");
  SetAlternate(true);
  std::string expected;
  for (int i = 0; i < 3000; ++i) {
    std::string line = "n" + std::to_string(i) + std::string(40, 'x');
    QOUT(line);
    expected += "\r\n" + line;
  }
  SetAlternateFile("");
  EXPECT_EQ(ReadFile("temp.txt"), expected + "\x1a");
}

// A file that cannot be created: TERM/2013 with the file's name; Default
// leaves no file and the lines go nowhere, Retry tries again.
TEST_F(AlternateFileTest, ACreateErrorOffersQuitRetryAndDefault) {
  mkdir("temp.txt", 0755);  // a folder of that name: the file cannot be made
  Answer({Choice::kDefault});
  SetAlternateFile("temp.txt");
  SetAlternate(true);
  QOUT("lost");
  SetAlternateFile("");
  ASSERT_EQ(errors_.size(), 1u);
  const Error& e = errors_[0];
  EXPECT_EQ(e.Message(), "Error TERM/2013  Create error: temp.txt");
  EXPECT_EQ(e.os_code, 5);
  EXPECT_TRUE(e.can_retry);
  EXPECT_TRUE(e.can_default);
}

TEST_F(AlternateFileTest, RetryCreatesTheFileOnceTheCauseIsGone) {
  mkdir("temp.txt", 0755);
  recorder_.Answer([](const Error&) {
    rmdir("temp.txt");
    return Choice::kRetry;
  });
  SetAlternateFile("temp.txt");
  SetAlternate(true);
  QOUT("kept");
  SetAlternateFile("");
  EXPECT_EQ(errors_.size(), 1u);
  EXPECT_EQ(ReadFile("temp.txt"), "\r\nkept\x1a");
}

TEST_F(AlternateFileTest, QuitAtACreateErrorEndsTheRun) {
  Answer({});
  EXPECT_THROW(SetAlternateFile("missing/temp.txt"), QuitRun);
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(errors_[0].os_code, 2);
}

// A write that fails (a full disk) is reported, not lost silently: TERM/2016
// with the file's name, Quit and Retry.
TEST_F(AlternateFileTest, AFailedWriteIsAWriteErrorNamingTheFile) {
  if (!FileExists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  ASSERT_EQ(symlink("/dev/full", "full.txt"), 0);
  Answer({Choice::kRetry});
  SetAlternateFile("full.txt");
  SetAlternate(true);
  QOUT("n1       | Alpha.");
  try {
    SetAlternateFile("");
    FAIL() << "Quit did not end the run";
  } catch (const QuitRun& quit) {
    EXPECT_NE(quit.report().find("Error TERM/2016  Write error: full.txt (DOS Error 112)"),
              std::string::npos)
        << quit.report();
  }
  ASSERT_EQ(errors_.size(), 2u) << "Retry writes again and fails again";
  EXPECT_TRUE(errors_[0].can_retry);
  EXPECT_FALSE(errors_[0].can_default);
  errors_.clear();
  SetAlternateFile("");
  EXPECT_TRUE(errors_.empty()) << "the file counts as closed after Quit";
}

}  // namespace
}  // namespace refyears
