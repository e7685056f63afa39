// `refyears --help` (-h) and `refyears --version` (-V): answered on standard output with
// exit code 0, and not a single file of the folder touched.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/support.h"

namespace refyears {
namespace {

using testing::ReadFile;
using testing::RunRefyears;
using testing::ScratchDir;

std::set<std::string> Listing(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

struct Question {
  std::vector<std::string> args;
  std::string answer_begins;
};

TEST(CommandLine, HelpAndVersionAnswerWithoutTouchingAFile) {
  const std::vector<Question> questions = {
      {{"--help"}, "Usage: refyears [-h | --help | -V | --version]\n"},
      {{"-h"}, "Usage: refyears [-h | --help | -V | --version]\n"},
      {{"--version"}, "refyears "},
      {{"-V"}, "refyears "},
      {{"1950", "--help"}, "Usage: refyears"},       // anywhere on the line
      {{"--version", "--help"}, "Usage: refyears"},  // help wins
  };
  for (const Question& question : questions) {
    SCOPED_TRACE(question.args.front() + " " + question.args.back());
    ScratchDir dir;
    const std::string sample = ReadFile(testing::SourceDir() + "/examples/scopus.ris");
    testing::WriteFile("scopus.ris", sample);
    testing::WriteFile("cr.dbf", "an earlier run's table");
    const auto before = Listing(dir.path());

    auto run = RunRefyears(dir.path(), "19502000", question.args);

    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out.rfind(question.answer_begins, 0), 0u) << run.out;
    EXPECT_EQ(run.out.back(), '\n');
    EXPECT_EQ(Listing(dir.path()), before);
    EXPECT_EQ(ReadFile("cr.dbf"), "an earlier run's table");
    EXPECT_EQ(ReadFile("scopus.ris"), sample);
  }
}

TEST(CommandLine, VersionIsOneLine) {
  ScratchDir dir;
  auto run = RunRefyears(dir.path(), "", {"--version"});
  ASSERT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << run.out;
  EXPECT_NE(run.out.find_first_of("0123456789"), std::string::npos) << run.out;
}

// The usage says what is read and written, and where the companions are: the
// folder of the program when they stand there, else that they are not there.
TEST(CommandLine, HelpNamesTheInputTheOutputsAndTheCompanions) {
  ScratchDir dir;
  auto run = RunRefyears(dir.path(), "", {"--help"});
  ASSERT_EQ(run.exit_code, 0);
  for (const char* named : {"scopus.ris", "median.dbf", "abstract.txt", "refyears-convert",
                            "refyears-report", "refyears(1)"}) {
    EXPECT_NE(run.out.find(named), std::string::npos) << named << "\n" << run.out;
  }
  const std::string folder = std::filesystem::path(testing::Binary()).parent_path().string();
  for (const char* companion : {"refyears-convert", "refyears-report"}) {
    const std::string beside = folder + "/" + companion;
    const bool there = std::filesystem::exists(beside);
    EXPECT_EQ(run.out.find(beside) != std::string::npos, there) << companion << "\n" << run.out;
  }
}

}  // namespace
}  // namespace refyears
