// The call trace that Quit writes to standard error: each "Called from" line
// holds the line of the call in progress in that procedure (read here from
// the sources), the engine's operations line 0, and the report ends with a
// line end.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/lock_holder.h"
#include "support/support.h"

namespace refyears {
namespace {

using testing::ScratchDir;

// The number of the one line of src/`file` that contains `text`; 0 when
// there is none or more than one.
int LineOf(const std::string& file, const std::string& text) {
  std::ifstream in(testing::SourceDir() + "/src/" + file);
  int number = 0, found = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    if (line.find(text) == std::string::npos) continue;
    if (found != 0) return 0;
    found = number;
  }
  return found;
}

struct Level {
  std::string name;
  std::string file;  // "" for an operation of the engine (line 0)
  std::string call;  // the text of the call in progress in that file
};

struct Failure {
  const char* what;
  std::function<void()> arrange;  // in the run's folder
  std::vector<Level> levels;      // innermost first
};

TEST(CallTrace, NamesTheLineOfTheCallInProgressOfEveryProcedure) {
  const std::string sample = testing::ReadFile(testing::SourceDir() + "/examples/scopus.ris");
  const Level main_at_scopus{"MAIN", "run/main_sequence.cc", "  SCOPUS();"};
  const std::vector<Failure> failures = {
      {"a table held by another program",
       [&] { testing::WriteFile("scopus.ris", sample); },
       {{"DBCREATE", "", ""}, {"SCOPUS", "run/scopus.cc", "SetUpImportTables("}, main_at_scopus}},
      {"a folder where the index goes",
       [&] {
         testing::WriteFile("scopus.ris", sample);
         mkdir("rpy.ntx", 0755);
       },
       {{"DBCREATEINDEX", "", ""},
        {"CountYears", "analysis/year_counts.cc", "DBCREATEINDEX(\"rpy\""},
        {"MAIN", "run/main_sequence.cc", "  CountYears();"}}},
      {"a citation count too wide for its field, inside a rule's action",
       [] {
         testing::WriteFile("scopus.ris",
                            "TY  - JOUR\nTI  - A\nN1  - Cited By (since 1996):123456\nER  - \n");
       },
       {{"ParseRecords", "import/record_parser.cc", "TakeRecord(*rule"},
        {"SCOPUS", "run/scopus.cc", "ParseRecords("},
        main_at_scopus}},
  };
  for (const Failure& failure : failures) {
    SCOPED_TRACE(failure.what);
    ScratchDir dir;
    failure.arrange();
    std::unique_ptr<testing::LockHolder> holder;
    if (failure.levels.front().name == "DBCREATE") {
      testing::WriteFile("data.dbf", "held");
      holder = std::make_unique<testing::LockHolder>("data.dbf", testing::LockHolder::Kind::kFlock);
      ASSERT_TRUE(holder->held());
    }
    auto run = testing::RunRefyears(dir.path());  // the end of input answers Quit
    ASSERT_EQ(run.exit_code, 1) << run.err;

    std::string trace;
    for (const Level& level : failure.levels) {
      const int line = level.file.empty() ? 0 : LineOf(level.file, level.call);
      if (!level.file.empty()) {
        ASSERT_NE(line, 0) << "no single line with " << level.call << " in " << level.file;
      }
      trace += "\r\nCalled from " + level.name + "(" + std::to_string(line) + ")  ";
    }
    trace += "\r\n";
    ASSERT_GE(run.err.size(), trace.size());
    EXPECT_EQ(testing::Printable(run.err.substr(run.err.size() - trace.size())),
              testing::Printable(trace))
        << testing::Printable(run.err);
  }
}

}  // namespace
}  // namespace refyears
