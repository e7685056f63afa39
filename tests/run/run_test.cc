// A whole run of the program, without a terminal: the files it leaves, the
// exit codes, and the default error handling on a failed table operation.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/lock_holder.h"
#include "support/support.h"

namespace refyears {
namespace {

using testing::FileExists;
using testing::ReadFile;
using testing::RunRefyears;
using testing::ScratchDir;
using testing::Shell;

const std::vector<std::string> kTables = {"data", "ti",    "au",   "cs",     "kw",
                                          "cr",   "rpys2", "rpys", "median", "temp"};
const std::vector<std::string> kOtherFiles = {"scopus.txt", "ti.dbt",   "rpy.ntx",     "rpy2.ntx",
                                              "rpys.ntx",   "temp.txt", "abstract.txt"};

std::string Sample() { return ReadFile(testing::SourceDir() + "/examples/scopus.ris"); }

// A run without an export still leaves every file, the tables empty, asks
// for no years, says on standard error which folder had no scopus.ris and
// what to do, and ends with exit code 1.
TEST(Run, WithoutAnExportLeavesEveryFileWithEmptyTablesAndFails) {
  ScratchDir dir;
  auto run = RunRefyears(dir.path(), "19502000");
  EXPECT_EQ(run.exit_code, 1) << run.err;
  EXPECT_EQ(run.out, "") << "no form without an export";
  EXPECT_EQ(run.err.rfind("refyears: no scopus.ris in " + dir.path() + ": ", 0), 0u) << run.err;
  EXPECT_NE(run.err.find("refyears-convert"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("cited references"), std::string::npos) << "no summary" << run.err;
  for (const std::string& table : kTables) {
    SCOPED_TRACE(table);
    ASSERT_TRUE(FileExists(table + ".dbf"));
    if (table == "temp") continue;  // the structure file keeps the rows of median
    const std::string bytes = ReadFile(table + ".dbf");
    EXPECT_EQ(bytes.substr(4, 4), std::string(4, '\0'));  // no rows
    EXPECT_EQ(bytes.back(), 0x1A);
  }
  for (const std::string& file : kOtherFiles) EXPECT_TRUE(FileExists(file)) << file;
  EXPECT_EQ(ReadFile("scopus.txt"), "");
  EXPECT_EQ(ReadFile("temp.txt"), "\x1A");
  EXPECT_EQ(ReadFile("abstract.txt"), "");
  EXPECT_EQ(ReadFile("rpy.ntx").size(), 2048u);
}

TEST(Run, CommandLineArgumentsChangeNothing) {
  ScratchDir plain;
  testing::WriteFile(plain.File("scopus.ris"), Sample());
  ASSERT_EQ(RunRefyears(plain.path()).exit_code, 0);
  ScratchDir with_arguments;
  testing::WriteFile(with_arguments.File("scopus.ris"), Sample());
  auto run = RunRefyears(with_arguments.path(), "", {"--HELP", "-x", "scopus.ris", "1950", "-v"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  for (const char* file : {"cr.dbf", "ti.dbt", "rpys.dbf", "abstract.txt"}) {
    EXPECT_EQ(ReadFile(with_arguments.File(file)), ReadFile(plain.File(file))) << file;
  }
}

TEST(Run, ASecondRunReplacesTheFilesOfTheFirst) {
  ScratchDir dir;
  testing::WriteFile("scopus.ris", Sample());
  ASSERT_EQ(RunRefyears(dir.path()).exit_code, 0);
  const std::string first_cr = ReadFile("cr.dbf");
  ASSERT_GT(first_cr.size(), 163u);
  unlink("scopus.ris");
  ASSERT_EQ(RunRefyears(dir.path()).exit_code, 1);  // no export: empty tables, and it says so
  EXPECT_EQ(ReadFile("cr.dbf").size(), 163u);
  EXPECT_EQ(ReadFile("abstract.txt"), "");
}

// Over the files of a first run with the same export, a second run leaves the
// same bytes in every file, keeps the mode a file was given, and leaves no
// other file behind (an old file is replaced by a new one under its name).
TEST(Run, ASecondRunOverTheSameExportLeavesTheSameFiles) {
  ScratchDir dir;
  testing::WriteFile("scopus.ris", Sample());
  ASSERT_EQ(RunRefyears(dir.path()).exit_code, 0);
  std::vector<std::string> names;
  for (const std::string& table : kTables) names.push_back(table + ".dbf");
  names.insert(names.end(), kOtherFiles.begin(), kOtherFiles.end());
  std::vector<std::string> first;
  for (const std::string& name : names) first.push_back(ReadFile(name));
  ASSERT_EQ(chmod("ti.dbf", 0600), 0);
  ASSERT_EQ(chmod("rpy.ntx", 0640), 0);
  ASSERT_EQ(RunRefyears(dir.path()).exit_code, 0);
  for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(ReadFile(names[i]), first[i]) << names[i];
  struct stat st;
  ASSERT_EQ(stat("ti.dbf", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  ASSERT_EQ(stat("rpy.ntx", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  auto listing = Shell("ls -A", dir.path());
  size_t files = 0;
  for (char c : listing.out) files += c == '\n';
  EXPECT_EQ(files, names.size() + 1) << listing.out;  // and scopus.ris
}

TEST(Run, EveryTableOpensInTheIndependentReaders) {
  ScratchDir dir;
  testing::WriteFile("scopus.ris", Sample());
  ASSERT_EQ(RunRefyears(dir.path()).exit_code, 0);
  for (const std::string& table : kTables) {
    SCOPED_TRACE(table);
    auto python = Shell(
        "/usr/bin/python3 -c \"import dbfread,sys; t=dbfread.DBF(sys.argv[1]); "
        "print(len(list(t)), [f.name for f in t.fields])\" " +
            table + ".dbf",
        dir.path());
    EXPECT_EQ(python.exit_code, 0) << python.err;
    auto perl = Shell("dbf_dump --fs '|' " + table + ".dbf > /dev/null", dir.path());
    EXPECT_EQ(perl.exit_code, 0) << perl.err;
  }
  auto widths = Shell(
      "perl -MXBase -e '$t=XBase->new(shift) or die XBase->errstr; print join(\",\", "
      "map { $_.\":\".$t->field_type($_).$t->field_length($_) } $t->field_names)' "
      "data.dbf",
      dir.path());
  EXPECT_EQ(widths.out, "POINTER:C6,FIELD:C999");
}

// Quit typed in the box, or the end of input, which answers the box the same.
TEST(Run, ATableHeldByAnotherProgramEndsTheRunThroughTheErrorBox) {
  for (const char* answer : {"Q", ""}) {
    SCOPED_TRACE(testing::Printable(answer));
    ScratchDir dir;
    testing::WriteFile("data.dbf", "held");
    testing::LockHolder holder("data.dbf", testing::LockHolder::Kind::kFlock);
    ASSERT_TRUE(holder.held());
    auto run = RunRefyears(dir.path(), answer);

    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.out.find("Error DBFNTX/1004  Create error: data.dbf"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("(DOS Error 32)"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Quit"), std::string::npos);
    EXPECT_NE(run.out.find("Retry"), std::string::npos);
    EXPECT_NE(run.out.find("Default"), std::string::npos);
    EXPECT_EQ(run.err.rfind("\r\nError DBFNTX/1004  Create error: data.dbf (DOS Error 32)", 0), 0u)
        << testing::Printable(run.err);
    EXPECT_NE(run.err.find("\r\nCalled from SCOPUS("), std::string::npos);
    EXPECT_NE(run.err.find("\r\nCalled from MAIN("), std::string::npos);
    EXPECT_EQ(ReadFile("data.dbf"), "held");
  }
}

// The table file is written whole before its memo file is created: a memo
// file that cannot be created (a folder in its place) leaves ti.dbf as an
// empty table, as a run without an export leaves it, and ends the run as
// every failed create does.
TEST(Run, AMemoFileThatCannotBeCreatedLeavesAWholeTableFile) {
  ScratchDir plain;
  ASSERT_EQ(RunRefyears(plain.path()).exit_code, 1);  // no export
  const std::string empty_ti = ReadFile(plain.File("ti.dbf"));
  ASSERT_EQ(empty_ti.size(), 643u);  // header of 20 fields, end byte

  ScratchDir dir;
  testing::WriteFile("scopus.ris", Sample());
  ASSERT_EQ(mkdir("ti.dbt", 0755), 0);
  auto run = RunRefyears(dir.path());

  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.out.find("Error DBFNTX/1005  Create error: ti.dbt\n(DOS Error 5)\nQuit, Retry?"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(run.err.rfind("\r\nError DBFNTX/1005  Create error: ti.dbt (DOS Error 5)", 0), 0u)
      << testing::Printable(run.err);
  const std::string ti = ReadFile("ti.dbf");
  ASSERT_EQ(ti.size(), 643u);
  EXPECT_EQ(ti, empty_ti) << testing::Printable(ti.substr(0, 40));
  EXPECT_EQ(static_cast<unsigned char>(ti[0]), 0x83);  // a table with a memo field
  EXPECT_EQ(ti.substr(ti.size() - 3), std::string("\x0D\x00\x1A", 3));
}

}  // namespace
}  // namespace refyears
