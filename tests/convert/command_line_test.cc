// The command line: help, version, usage errors (exit 2), failures that name
// the file and the cause (exit 1) and leave no output behind, the refusal to
// replace an existing output, and hostile inputs that must neither crash nor
// hang.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "convert/convert_run.h"

namespace refyears::testing {
namespace {

// The one data row in kGoodCsv fills these six columns in order; its References cell is quoted
// because the reference itself has commas. The tests below count on it giving one paper and one
// reference with the year 1999.
const std::string kHeader = "Authors,Title,Year,Source title,References,EID\n";
const std::string kGoodCsv =
    kHeader + "Kiss A.,A title,2020,J,\"Smith, J., Old (1999) J\",2-s2.0-1\n";

// None of the inputs named here is created, so exit code 2 also shows that wrong arguments are
// reported as such and not as a missing file, which would give exit code 1.
TEST(CommandLine, HelpVersionAndUsageErrors) {
  struct {
    std::vector<std::string> args;
    int exit_code;
    std::string out_part, err_part;
  } cases[] = {
      {{"--help"}, 0, "Usage: refyears-convert [-o FILE] [--force] [--cited FILE]... INPUT...", ""},
      {{"-h"}, 0, "refyears-convert export.csv && refyears", ""},
      {{"--version"}, 0, "refyears-convert 1.0.0", ""},
      {{}, 2, "", "refyears-convert: no input file given"},
      {{"--bogus", "a.csv"}, 2, "", "unknown option --bogus"},
      {{"-x", "a.csv"}, 2, "", "unknown option -x"},
      {{"a.csv", "-o"}, 2, "", "option -o needs a file name"},
      {{"works.jsonl", "--cited"}, 2, "", "option --cited needs a file name"},
      {{"-o", "sub/convert-log.csv", "a.csv"}, 2, "", "the output cannot be named convert-log.csv"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "(no arguments)" : c.args[0]);
    ScratchDir dir;
    ProcessResult run = RunConvert(dir.path(), c.args);
    EXPECT_EQ(run.exit_code, c.exit_code);
    // A part is a substring to look for; an empty part is found in any text, so that stream goes
    // unchecked.
    EXPECT_NE(run.out.find(c.out_part), std::string::npos) << run.out;
    EXPECT_NE(run.err.find(c.err_part), std::string::npos) << run.err;
    if (c.exit_code == 2) {
      EXPECT_NE(run.err.find("--help"), std::string::npos);
    }
    EXPECT_FALSE(FileExists(dir.File("scopus.ris")));
  }
}

// An input that cannot be read, or is none of the formats, fails the whole
// run: exit 1, a message naming the file and the cause, and nothing written.
TEST(CommandLine, BadInputsFailWithoutLeavingAnyFile) {
  std::string garbage;
  // The factor is odd, so the bytes run through all 256 values before repeating, beginning 0, 239,
  // 222. Being computed and not random, they are the same in every run, and 70000 * 7919 still
  // fits a 32-bit int.
  for (int i = 0; i < 70000; ++i) garbage += static_cast<char>((i * 7919) % 256);
  struct {
    const char* name;
    std::string bytes;  // written as bad.in unless empty name
    std::string err_part;
  } cases[] = {
      {"binary garbage", garbage,
       "bad.in: not an export this program reads: expected a Scopus CSV"},
      {"an empty file", "", "bad.in: not an export this program reads"},
      {"a plain text", "Dear colleague,\nhere is the list.\n", "bad.in: not an export"},
      {"a missing file", "", "missing.in: cannot open: No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    WriteFile(dir.File("good.csv"), kGoodCsv);
    // The case's name picks the missing file, not its bytes: the empty file has no bytes either,
    // but it must exist on disk.
    std::string input = std::string(c.name) == "a missing file" ? "missing.in" : "bad.in";
    if (input == "bad.in") WriteFile(dir.File("bad.in"), c.bytes);
    // The good input comes first, so the run has a usable record before it meets the bad one; the
    // listing below then shows that neither scopus.ris nor convert-log.csv was left behind.
    ProcessResult run = RunConvert(dir.path(), {"good.csv", input});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find(c.err_part), std::string::npos) << run.err;
    std::vector<std::string> expected{"good.csv"};
    if (input == "bad.in") expected.push_back("bad.in");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Listing(dir.path()), expected);
  }
}

// The three runs share one folder and build on each other: the refused run must leave the old
// bytes, the forced run replaces them, and the last one needs no --force because its output has a
// new name.
TEST(CommandLine, AnExistingOutputIsReplacedOnlyWithForce) {
  ScratchDir dir;
  WriteFile(dir.File("good.csv"), kGoodCsv);
  WriteFile(dir.File("scopus.ris"), "mine");
  ProcessResult refused = RunConvert(dir.path(), {"good.csv"});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.err.find("scopus.ris: exists; use --force to replace it"), std::string::npos)
      << refused.err;
  EXPECT_EQ(ReadFile(dir.File("scopus.ris")), "mine");

  ProcessResult forced = RunConvert(dir.path(), {"--force", "good.csv"});
  EXPECT_EQ(forced.exit_code, 0) << forced.err;
  EXPECT_EQ(ReadFile(dir.File("scopus.ris")).substr(0, 10), "TY  - JOUR");

  ProcessResult elsewhere = RunConvert(dir.path(), {"good.csv", "-o", "other.ris"});
  EXPECT_EQ(elsewhere.exit_code, 0) << elsewhere.err;
  EXPECT_TRUE(FileExists(dir.File("other.ris")));
  EXPECT_EQ(Listing(dir.path()),
            (std::vector<std::string>{"convert-log.csv", "good.csv", "other.ris", "scopus.ris"}));
}

// The summary names each input with its figures, and warns when an export
// carries no references at all.
TEST(CommandLine, SummaryLinesAndTheWarningForAnExportWithoutReferences) {
  ScratchDir dir;
  WriteFile(dir.File("good.csv"), kGoodCsv);
  // The note has an export date and a citation count but no reference list, which is what brings
  // up the warning checked below.
  WriteFile(dir.File("current.ris"),
            "TY  - JOUR\nTI  - New\nN1  - Export Date: 1 May 2024; Cited By: 3\nER  - \n");
  ProcessResult run = RunConvert(dir.path(), {"good.csv", "current.ris"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.err.find("good.csv: Scopus CSV, layout a: 1 record read, 0 duplicates dropped, 1 "
                         "reference written, 0 without a year"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("warning: current.ris carries no cited references: the export was made "
                         "without the References field; export again as CSV with References"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("total of 2 inputs: 2 records read"), std::string::npos) << run.err;

  // An input whose papers all came in an earlier input still has references.
  ProcessResult twice = RunConvert(dir.path(), {"--force", "good.csv", "good.csv"});
  ASSERT_EQ(twice.exit_code, 0) << twice.err;
  // The second reading of good.csv finds its only paper already taken, so the paper is dropped
  // with its reference: 2 records read less 1 duplicate leaves 1 paper and 1 reference in total.
  EXPECT_NE(twice.err.find("1 duplicate dropped (with 1 reference), 0 references written"),
            std::string::npos)
      << twice.err;
  EXPECT_NE(twice.err.find("total of 2 inputs: 2 records read, 1 duplicate dropped, 1 paper and 1 "
                           "reference written to scopus.ris, 0 references without a year"),
            std::string::npos)
      << twice.err;
  EXPECT_EQ(twice.err.find("carries no cited references"), std::string::npos) << twice.err;

  WriteFile(dir.File("header-only.csv"), kHeader);
  ProcessResult empty = RunConvert(dir.path(), {"--force", "header-only.csv"});
  EXPECT_EQ(empty.exit_code, 0) << empty.err;
  EXPECT_NE(empty.err.find("warning: header-only.csv holds no records"), std::string::npos)
      << empty.err;
}

// Malformed records are skipped with their line in the log, the rest kept.
TEST(HostileInput, AnUnterminatedQuoteAtTheEndSkipsOnlyThatRecord) {
  ScratchDir dir;
  WriteFile(dir.File("cut.csv"), kGoodCsv + "Marx W.,\"An unfinished\ntitle,2021,J,,2-s2.0-2\n");
  ProcessResult run = RunConvert(dir.path(), {"cut.csv"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.err.find("cut.csv: line 3: a quoted cell is not closed"), std::string::npos)
      << run.err;
  EXPECT_NE(
      ReadFile(dir.File("convert-log.csv")).find("\"cut.csv\",3,\"a quoted cell is not closed"),
      std::string::npos);
  RunTables tables = RunAndRead(dir.path());
  EXPECT_EQ(tables.ti, 1u);
  EXPECT_EQ(Years(tables), std::vector<int>{1999});
}

TEST(HostileInput, AFiftyMegabyteCellIsReadAndTheNextRecordKept) {
  ScratchDir dir;
  std::string big(50u << 20, 'x');
  for (size_t i = 1000; i < big.size(); i += 1000) big[i] = '\n';  // line breaks inside the cell
  WriteFile(dir.File("big.csv"),
            kHeader + "Kiss A.,\"" + big + "\",2020,J,,2-s2.0-1\n" +
                "Marx W.,Second,2021,J,\"Smith, J., Old (1999) J\",2-s2.0-2\n");
  ProcessResult run = RunConvert(dir.path(), {"big.csv"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.err.find("2 records read"), std::string::npos) << run.err;
  std::string ris = ReadFile(dir.File("scopus.ris"));
  // The big cell is the title of the first paper, and 50u << 20 is 52428800 bytes, so an output
  // above that size shows that the title was not cut.
  EXPECT_GT(ris.size(), 50u << 20);
  EXPECT_NE(ris.find("TI  - Second\n"), std::string::npos);
}

// Garbage after a valid start of each format ends in a clean run.
TEST(HostileInput, GarbageInsideEachFormatNeitherCrashesNorHangs) {
  std::string garbage;
  for (int i = 0; i < 20000; ++i) garbage += static_cast<char>((i * 131 + 7) % 256);
  // Each start stops where free text may follow: in a RIS reference note, in a CR field of Web of
  // Science plain text, in the author cell of a tab-delimited row, and in a quoted CSV cell that
  // is still open.
  const std::string starts[] = {"TY  - JOUR\nN1  - References: ", "FN Clarivate\nPT J\nCR ",
                                "PT\tAU\tTI\tCR\nJ\t", kHeader + "\""};
  for (const std::string& start : starts) {
    SCOPED_TRACE(start.substr(0, 12));
    ScratchDir dir;
    WriteFile(dir.File("in.txt"), start + garbage);
    ProcessResult run = RunConvert(dir.path(), {"in.txt"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_LT(run.exit_code, 128) << "killed by a signal";
    // RunAndRead also expects refyears itself to exit with 0 on the converted garbage. The limit
    // of 254 bytes is the widest character field a dBASE table can hold.
    RunTables tables = RunAndRead(dir.path());
    for (const CitedRow& row : tables.cr) EXPECT_LE(row.text.size(), 254u);
  }
}

}  // namespace
}  // namespace refyears::testing
