// refyears-report believes only the tables a complete run leaves: damaged
// frames, the files of a failed or stopped run, and tables of different runs
// end with exit 1 and a message naming the table and the cause, and the
// report folder of an earlier report stays as it was. The report folder is
// put in place whole: a failed or killed report leaves no trace in it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <map>

#include "report/report_fixture.h"

namespace refyears::testing {
namespace {

namespace fs = std::filesystem;

const char kFailedRun[] = "these are the tables of a failed or unfinished run";

// Every file of a folder (recursively, hidden ones too) with its bytes.
std::map<std::string, std::string> Contents(const std::string& dir) {
  std::map<std::string, std::string> files;
  if (!fs::exists(dir)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    files[fs::relative(entry.path(), dir)] = entry.is_regular_file() ? ReadFile(entry.path()) : "/";
  }
  return files;
}

// The names in `dir` that start with ".report." (folders a report writes in).
std::vector<std::string> ReportLeftovers(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename();
    if (name.rfind(".report.", 0) == 0) names.push_back(name);
  }
  return names;
}

void SetTime(const std::string& path, time_t seconds) {
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

const char* kRunFiles[] = {"scopus.txt", "data.dbf", "ti.dbf",     "ti.dbt", "cr.dbf",
                           "rpys.dbf",   "rpys.ntx", "median.dbf", "rpy.ntx"};

// The run's files all written at one time, as a run within one clock tick
// does, and its export no later.
void SameTimes(const std::string& dir, time_t seconds = 1700000000) {
  for (const char* name : kRunFiles) {
    if (FileExists(dir + "/" + name)) SetTime(dir + "/" + name, seconds);
  }
  if (FileExists(dir + "/scopus.ris")) SetTime(dir + "/scopus.ris", seconds);
}

// Changes bytes of a file at `offset` (a negative offset counts from the end).
void Overwrite(const std::string& path, long offset, const std::string& bytes) {
  std::string file = ReadFile(path);
  const size_t at = offset < 0 ? file.size() + offset : static_cast<size_t>(offset);
  file.replace(at, bytes.size(), bytes);
  WriteFile(path, file);
}

void Cut(const std::string& path, long bytes_off) {
  const std::string file = ReadFile(path);
  WriteFile(path, file.substr(0, file.size() - bytes_off));
}

std::string U32(uint32_t v) {
  return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
          static_cast<char>((v >> 16) & 0xFF), static_cast<char>(v >> 24)};
}

uint32_t RecordsOf(const std::string& path) {
  const std::string h = ReadFile(path);
  return static_cast<uint8_t>(h[4]) | static_cast<uint8_t>(h[5]) << 8 |
         static_cast<uint8_t>(h[6]) << 16 | static_cast<uint8_t>(h[7]) << 24;
}

const std::vector<FixturePaper> kPapers = {
    {2018, ReferencesByYear({{1995, 3}, {1996, 9}, {1997, 3}})},
    {2019, ReferencesByYear({{1996, 2}, {1998, 4}, {1999, 1}})},
};

// A folder with the tables of a complete run and the report made from them.
class ReportTrust : public ::testing::Test {
 protected:
  void SetUp() override {
    RunImport(dir_.path(), kPapers, "\r");
    const ProcessResult first = RunReport(dir_.path());
    ASSERT_EQ(first.exit_code, 0) << first.err;
    report_ = Contents(dir_.File("report"));
    ASSERT_FALSE(report_.empty());
  }

  // The report fails with a message holding every one of `parts`, and leaves
  // the earlier report and every file of the run as they were.
  void ExpectRefused(const std::vector<std::string>& parts) {
    const auto run_files = RunFiles();
    const ProcessResult r = RunReport(dir_.path());
    EXPECT_EQ(r.exit_code, 1) << r.out;
    for (const std::string& part : parts) EXPECT_NE(r.err.find(part), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("References field"), std::string::npos) << r.err;
    EXPECT_TRUE(Contents(dir_.File("report")) == report_) << "the earlier report was changed";
    EXPECT_TRUE(ReportLeftovers(dir_.path()).empty());
    EXPECT_TRUE(RunFiles() == run_files) << "a file of the run was changed";
  }

  std::map<std::string, std::string> RunFiles() {
    std::map<std::string, std::string> files = Contents(dir_.path());
    for (auto i = files.begin(); i != files.end();) {
      i = i->first.rfind("report", 0) == 0 ? files.erase(i) : std::next(i);
    }
    return files;
  }

  ScratchDir dir_;
  std::map<std::string, std::string> report_;
};

TEST_F(ReportTrust, ADamagedFrameIsNamedWithItsCause) {
  const std::string ti = dir_.File("ti.dbf"), cr = dir_.File("cr.dbf");
  const std::string rpys = dir_.File("rpys.dbf"), median = dir_.File("median.dbf");
  const uint32_t papers = RecordsOf(ti), years = RecordsOf(median);
  const struct {
    const char* what;
    std::function<void()> damage;
    std::vector<std::string> message;
  } cases[] = {
      {"ti cut inside a record",
       [&] { Cut(ti, 1 + 1110 / 2); },
       {"ti.dbf: its header counts " + std::to_string(papers) +
        " records, but the file ends inside record " + std::to_string(papers)}},
      {"median with a record too many in its header",
       [&] { Overwrite(median, 4, U32(years + 1)); },
       {"median.dbf: its header counts " + std::to_string(years + 1) +
        " records, but the file holds " + std::to_string(years)}},
      {"median with a record too few in its header (a stopped run)",
       [&] { Overwrite(median, 4, U32(years - 1)); },
       {"median.dbf: the file holds 31 bytes more than the " + std::to_string(years - 1) +
        " records its header counts"}},
      {"cr without its end mark",
       [&] { Overwrite(cr, -1, " "); },
       {"cr.dbf: does not end with the end mark 0x1A"}},
      {"cr shorter than a header",
       [&] { Cut(cr, ReadFile(cr).size() - 10); },
       {"cr.dbf: is 10 bytes long"}},
      {"rpys with another header length",
       [&] { Overwrite(rpys, 8, std::string("\x82\x00", 2)); },
       {"rpys.dbf: its header length is 130 bytes, where this table's is 98"}},
      {"rpys with another record length",
       [&] { Overwrite(rpys, 10, std::string("\x10\x00", 2)); },
       {"rpys.dbf: its record length is 16 bytes, where this table's is 15"}},
      {"cr with a field wider than its records",
       [&] { Overwrite(cr, 32 + 2 * 32 + 16, "\xFF"); },
       {"cr.dbf: its field widths make up records of 273 bytes, not the record length 272"}},
      {"ti without the version byte of a memo table",
       [&] { Overwrite(ti, 0, "\x03"); },
       {"ti.dbf: starts with the byte 0x03"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::map<std::string, std::string> saved;
    for (const std::string& path : {ti, cr, rpys, median}) saved[path] = ReadFile(path);
    c.damage();
    auto message = c.message;
    message.push_back(kFailedRun);
    ExpectRefused(message);
    for (const auto& [path, bytes] : saved) WriteFile(path, bytes);
  }
}

// The times of the files tell a run that ended early: a run writes
// scopus.txt first, then the tables of the import, then rpys.dbf, rpys.ntx
// and median.dbf.
TEST_F(ReportTrust, FilesOlderThanOnesWrittenBeforeThemAreOfAFailedRun) {
  const time_t t = 1700000000;
  const struct {
    const char* what;
    std::map<std::string, time_t> later;  // files written after the others
    const char* message;
  } cases[] = {
      {"a run that failed while it read the export",
       {{"scopus.txt", t + 60}},
       "data.dbf is older than scopus.txt"},
      {"a run that failed in the import",
       {{"scopus.txt", t + 60}, {"data.dbf", t + 60}, {"ti.dbf", t + 60}},
       "cr.dbf is older than scopus.txt"},
      {"a run that failed before its series",
       {{"scopus.txt", t + 60}, {"data.dbf", t + 60}, {"ti.dbf", t + 60}, {"cr.dbf", t + 60}},
       "rpys.dbf is older than"},
      {"a ti.dbf copied in from another run",
       {{"ti.dbf", t + 60}},
       "rpys.dbf is older than ti.dbf"},
      {"a median.dbf of another run, copied with its time",
       {{"median.dbf", t - 60}},
       "median.dbf is older than rpys.ntx"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SameTimes(dir_.path(), t);
    for (const auto& [name, when] : c.later) SetTime(dir_.File(name), when);
    ExpectRefused({c.message, kFailedRun});
  }
  SameTimes(dir_.path(), t);
  EXPECT_EQ(RunReport(dir_.path()).exit_code, 0);
}

// A run reads scopus.ris before it writes its first file: an export written
// after that file is not the one the tables come from, whether it replaced
// the export after the run or its own run failed before it wrote anything.
TEST_F(ReportTrust, AnExportNewerThanTheRunIsNotTheOneOfItsTables) {
  const time_t t = 1700000000;
  const std::string ris = dir_.File("scopus.ris"), txt = dir_.File("scopus.txt");
  const std::string earlier = ReadFile(ris), other = ExportOf({{2020, {"Other A., Work (1990)"}}});
  ScratchDir elsewhere;
  const struct {
    const char* what;
    std::function<void()> change;
    const char* message;
  } cases[] = {
      {"a new export put in after the run",
       [&] {
         WriteFile(ris, other);
         SetTime(ris, t + 1);
       },
       "scopus.ris is newer than scopus.txt"},
      {"a run of a new export that failed before its first write (another run held the folder)",
       [&] {
         WriteFile(ris, other);
         const int folder = open(dir_.path().c_str(), O_RDONLY | O_DIRECTORY);
         ASSERT_EQ(flock(folder, LOCK_EX), 0);
         const ProcessResult run = Shell("exec '" + Binary() + "' </dev/null", dir_.path());
         close(folder);
         EXPECT_EQ(run.exit_code, 1) << run.err;
         EXPECT_NE(run.err.find("Another run is using the folder"), std::string::npos) << run.err;
       },
       "scopus.ris is newer than scopus.txt"},
      {"the same, scopus.txt removed",
       [&] {
         fs::remove(txt);
         SetTime(ris, t + 1);
       },
       "scopus.ris is newer than data.dbf"},
      {"scopus.ris a link, pointed at an older export since",
       [&] {
         WriteFile(elsewhere.File("old.ris"), other);
         SetTime(elsewhere.File("old.ris"), t - 60);
         fs::remove(ris);
         fs::create_symlink(elsewhere.File("old.ris"), ris);
       },
       "scopus.ris is newer than scopus.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SameTimes(dir_.path(), t);
    const std::string cleaned = ReadFile(txt);
    c.change();
    ExpectRefused({c.message, "the tables are of an earlier export", "cp -rp"});
    fs::remove(ris);
    WriteFile(ris, earlier);
    WriteFile(txt, cleaned);
  }
  // Written within the run's clock tick, before it, or not there at all.
  for (const time_t written : {t, t - 60}) {
    SameTimes(dir_.path(), t);
    SetTime(ris, written);
    EXPECT_EQ(RunReport(dir_.path()).exit_code, 0) << written;
  }
  fs::remove(ris);
  EXPECT_EQ(RunReport(dir_.path()).exit_code, 0);
}

// Tables of different runs, their times aside: the counts of rpys against
// cr, the years and counts of median against rpys, the ranks of median.
TEST_F(ReportTrust, TablesOfDifferentRunsOrOfAnUnfinishedRunDisagree) {
  ScratchDir other;
  RunImport(other.path(), {{2018, ReferencesByYear({{1995, 3}, {1996, 8}, {1997, 3}})}}, "\r");
  ScratchDir ranged;  // the same export with the range 1997 ..
  RunImport(ranged.path(), kPapers, "1997\r");
  ScratchDir gap;  // a run whose cr.dbf cites none of 1996, a year rpys.dbf counts
  RunImport(gap.path(), {{2018, ReferencesByYear({{1995, 3}, {1997, 3}})}}, "\r");
  const std::string median = dir_.File("median.dbf");
  const struct {
    const char* what;
    std::function<void()> change;
    std::vector<std::string> message;
  } cases[] = {
      {"rpys.dbf and median.dbf of another run",
       [&] {
         WriteFile(dir_.File("rpys.dbf"), ReadFile(other.File("rpys.dbf")));
         WriteFile(median, ReadFile(other.File("median.dbf")));
       },
       {"rpys.dbf does not hold the counts of cr.dbf (1996: 8 in rpys.dbf, 11 in cr.dbf)"}},
      {"cr.dbf of another run, without a year that rpys.dbf counts",
       [&] { WriteFile(dir_.File("cr.dbf"), ReadFile(gap.File("cr.dbf"))); },
       {"rpys.dbf does not hold the counts of cr.dbf (1996: 11 in rpys.dbf, 0 in cr.dbf)"}},
      {"median.dbf of another run",
       [&] { WriteFile(median, ReadFile(other.File("median.dbf"))); },
       {"median.dbf: row 97 gives 1996 another count than rpys.dbf"}},
      {"median.dbf with a year left out",
       [&] {
         const std::string m = ReadFile(ranged.File("median.dbf"));  // 1997, 1998, 1999
         std::string gap = m;
         gap.replace(162 + 31, 31, m.substr(162 + 2 * 31, 31));  // 1997, 1999, 1999
         WriteFile(median, gap);
       },
       {"median.dbf: row 2 holds the year 1999 after 1997"}},
      {"median.dbf of a run stopped before it ranked the years",
       [&] { Overwrite(median, 162 + 31 + 1 + 5 + 9 + 9, "       "); },
       {"median.dbf: row 2 (1901) has no percentile rank: the run did not finish"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string rpys = ReadFile(dir_.File("rpys.dbf")), med = ReadFile(median),
                      cr = ReadFile(dir_.File("cr.dbf"));
    c.change();
    SameTimes(dir_.path());
    auto message = c.message;
    message.push_back(kFailedRun);
    ExpectRefused(message);
    WriteFile(dir_.File("rpys.dbf"), rpys);
    WriteFile(median, med);
    WriteFile(dir_.File("cr.dbf"), cr);
  }
}

// A shell command that runs `binary` with an input that gives no key (a
// FIFO held open) and kills it after three seconds, by then at the form.
std::string KilledAtTheForm(const std::string& binary) {
  return "mkfifo ../keys-$$ && { sleep 30 >../keys-$$ 2>/dev/null & holder=$!; "
         "timeout -s KILL 3 '" +
         binary +
         "' <../keys-$$ >/dev/null; killed=$?; kill $holder; rm ../keys-$$; exit $killed; }";
}

// A second run that fails on a full disk (a file-size limit stands in for it)
// at different points of its work, or is killed at the year-range form,
// leaves files the report does not take for the earlier run's tables, nor
// for an export without references.
TEST_F(ReportTrust, AfterARunThatFailedTheReportSaysSo) {
  // A larger export, so that its files grow past the limits below.
  std::vector<FixturePaper> more;
  for (int i = 0; i < 60; ++i)
    more.push_back({2000 + i % 20, ReferencesByYear({{1990 + i % 9, 20}})});
  WriteFile(dir_.File("scopus.ris"), ExportOf(more));
  const std::string binary = Binary();
  const struct {
    const char* what;
    std::string command;
  } cases[] = {
      {"the disk full while the export is cleaned",
       "ulimit -f 40; exec '" + binary + "' </dev/null"},
      {"the disk full while the export is staged",
       "ulimit -f 400; exec '" + binary + "' </dev/null"},
      {"killed at the year-range form", KilledAtTheForm(binary)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ProcessResult run = Shell(c.command, dir_.path());
    EXPECT_NE(run.exit_code, 0);
    ExpectRefused({kFailedRun});
  }
  // The first run in a folder, killed at the form, leaves no earlier tables.
  ScratchDir first;
  WriteFile(first.File("scopus.ris"), ExportOf(kPapers));
  Shell(KilledAtTheForm(binary), first.path());
  const ProcessResult r = RunReport(first.path());
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("median.dbf holds no year of the series of rpys.dbf, and rpys.ntx is "
                       "missing: the run did not finish"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(FileExists(first.File("report")));
}

// A run at work (here waiting at the year-range form) has not yet written
// what a complete run leaves: the report says to wait rather than that the
// run failed.
TEST_F(ReportTrust, ARunAtWorkIsWaitedFor) {
  const std::string command =
      "mkfifo ../keys-$$ && { sleep 30 >../keys-$$ 2>/dev/null & holder=$!; '" + Binary() +
      "' <../keys-$$ >/dev/null 2>&1 & run=$!; sleep 2; '" + REFYEARS_REPORT_BINARY +
      "'; report=$?; kill $run $holder; rm ../keys-$$; exit $report; }";
  const ProcessResult r = Shell(command, dir_.path());
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("a refyears run is at work in this folder; try again when it has ended"),
            std::string::npos)
      << r.err;
  EXPECT_TRUE(Contents(dir_.File("report")) == report_) << "the earlier report was changed";
}

// A report that fails while it writes (a full disk, for which a file-size
// limit stands in) or is killed (by that limit's signal) leaves the earlier
// report as it was, and the next report clears what a killed one left.
TEST_F(ReportTrust, TheReportFolderIsReplacedWhole) {
  WriteFile(dir_.File("report/notes.txt"), "my notes");
  report_ = Contents(dir_.File("report"));
  const std::string report = std::string("'") + REFYEARS_REPORT_BINARY + "'";
  const ProcessResult full = Shell("trap '' XFSZ; ulimit -f 1; exec " + report, dir_.path());
  EXPECT_EQ(full.exit_code, 1) << full.err;
  EXPECT_NE(full.err.find("cannot write the file"), std::string::npos) << full.err;
  EXPECT_TRUE(Contents(dir_.File("report")) == report_) << "the earlier report was changed";
  EXPECT_TRUE(ReportLeftovers(dir_.path()).empty());

  const ProcessResult killed = Shell("ulimit -f 1; exec " + report, dir_.path());
  EXPECT_EQ(killed.exit_code, 128 + SIGXFSZ);
  EXPECT_TRUE(Contents(dir_.File("report")) == report_) << "the earlier report was changed";
  EXPECT_EQ(ReportLeftovers(dir_.path()).size(), 1u);

  WriteFile(dir_.File("report/index.html"), "stale");
  const ProcessResult r = RunReport(dir_.path());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(ReportLeftovers(dir_.path()).empty());
  const auto now = Contents(dir_.File("report"));
  EXPECT_EQ(now.at("notes.txt"), "my notes");  // the user's file stays
  EXPECT_TRUE(now == report_);                 // and every file of the report is written anew
}

TEST_F(ReportTrust, AFolderThatCannotTakeTheReportIsRefused) {
  ASSERT_TRUE(fs::create_directory(dir_.File("report/mine")));
  WriteFile(dir_.File("report/mine/keep.txt"), "keep");
  report_ = Contents(dir_.File("report"));
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{}, "report/mine: a folder inside the report folder"},
      {{"--out", "."}, ".: the report needs a folder of its own"},
      {{"--out", dir_.path()}, ": is the folder of the tables"},
      {{"--out", "scopus.ris"}, "scopus.ris: cannot create the report folder: a file of that name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const auto before = Contents(dir_.path());
    const ProcessResult r = RunReport(dir_.path(), c.args);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_TRUE(Contents(dir_.path()) == before);
  }
}

}  // namespace
}  // namespace refyears::testing
