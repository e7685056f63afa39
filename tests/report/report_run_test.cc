// refyears-report on tables made by a real refyears run of a tiny export: the
// series and its deviations at the edges, the range and the percentiles
// against the run's median table, the peaks, the works, Multi-RPYS, the
// messages and exit codes, and that the run's files stay untouched.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "report/report_fixture.h"
#include "storage/table.h"
#include "support/lock_holder.h"

namespace refyears::testing {
namespace {

namespace fs = std::filesystem;

// The worked example of the five-year rule: 2000 .. 2006 with 4 1 6 3 9 2 5.
const std::map<int, int> kExample = {{2000, 4}, {2001, 1}, {2002, 6}, {2003, 3},
                                     {2004, 9}, {2005, 2}, {2006, 5}};

// Leading blanks go, so that a padded number compares equal to the CSV text. In an all-blank field
// find_first_not_of gives npos and erase empties the string, which then matches an empty CSV cell.
std::string Field(const Table& t, const char* name) {
  std::string raw(t.Raw(t.FieldIndex(name)));
  raw.erase(0, raw.find_first_not_of(' '));
  return raw;
}

TEST(ReportRun, SeriesDeviationsAndPercentilesAgreeWithTheRunsTables) {
  ScratchDir dir;
  // Two papers, so that the cited years come from more than one list.
  auto refs = ReferencesByYear(kExample);
  // The cut after 12 references falls inside 2003: 4 + 1 + 6 make 11, so the first paper holds one
  // of that year's three references and the second paper the other two. The count 3 is right only
  // if both lists are added up.
  std::vector<FixturePaper> papers = {{2018, {refs.begin(), refs.begin() + 12}},
                                      {2019, {refs.begin() + 12, refs.end()}}};
  RunImport(dir.path(), papers, "2001\r");  // range 2001 .. the current year
  const ProcessResult report = RunReport(dir.path());
  ASSERT_EQ(report.exit_code, 0) << report.err;

  const auto rows = CsvRecords(dir.File("report/rpys_series.csv"));
  ASSERT_EQ(rows.size(), 7u);
  // The median is that of the year and two years on each side: for 2002 it is taken from 4 1 6 3
  // 9, giving 4 and the deviation 6 - 4 = 2. 2000 and 2001 lack two earlier years and stay empty,
  // while years after 2006 count as 0, so 2006 takes 9 2 5 0 0. A percentile is (rank - 0.5) / n:
  // the count 1 is the lowest of six, 0.5 / 6 = 8.33, and the deviation 4 the highest of five, 4.5
  // / 5 = 90.00.
  const char* expected[][8] = {
      // year ncr median5 deviation in_range count_pct deviation_pct peak
      {"2000", "4", "", "", "0", "", "", "0"},
      {"2001", "1", "", "", "1", "8.33", "", "0"},
      {"2002", "6", "4", "2", "1", "75.00", "50.00", "0"},
      {"2003", "3", "3", "0", "1", "41.67", "30.00", "0"},
      {"2004", "9", "5", "4", "1", "91.67", "90.00", "0"},
      {"2005", "2", "3", "-1", "1", "25.00", "10.00", "0"},
      {"2006", "5", "2", "3", "1", "58.33", "70.00", "0"},
  };
  const char* columns[] = {
      "year", "ncr", "median5", "deviation", "in_range", "count_percentile", "deviation_percentile",
      "peak"};
  for (size_t r = 0; r < rows.size(); ++r) {
    for (int c = 0; c < 8; ++c)
      EXPECT_EQ(rows[r].at(columns[c]), expected[r][c]) << r << columns[c];
  }
  // The range is the years the run's median table kept, with its ranks.
  auto median = Table::Open(dir.File("median.dbf"));
  ASSERT_TRUE(median);
  // Starts at 1 because row 0 is 2000, which lies before the range and so has no record in the
  // median table.
  size_t i = 1;
  for (median->GoTop(); !median->Eof(); median->Skip(1), ++i) {
    // Stops before a table with more years than the CSV would index past its rows; the check after
    // the loop catches a table with fewer.
    ASSERT_LT(i, rows.size());
    EXPECT_EQ(Field(*median, "RPY"), rows[i].at("year"));
    EXPECT_EQ(Field(*median, "QUANTILE"), rows[i].at("count_percentile"));
    // Despite its name, the MEDIAN field is compared with the deviation, not with median5. For
    // 2001 both sides are empty.
    EXPECT_EQ(Field(*median, "MEDIAN"), rows[i].at("deviation"));
  }
  EXPECT_EQ(i, rows.size());

  // 2004 is the only local maximum (2002 stands next to 2001, which has no
  // deviation; 2006 is the last year); it lies below the fence 5.875.
  const auto peaks = CsvRecords(dir.File("report/peaks.csv"));
  ASSERT_EQ(peaks.size(), 1u);
  EXPECT_EQ(peaks[0].at("year"), "2004");
  EXPECT_EQ(peaks[0].at("deviation"), "4");
  EXPECT_EQ(peaks[0].at("peak"), "0");
  EXPECT_EQ(peaks[0].at("top10"), "1");
  // ReferencesByYear gives every reference its own text, so no work of 2004 gathers more than one
  // of the nine citations.
  EXPECT_EQ(peaks[0].at("top_work_ncr"), "1");

  // graph.csv: the years of the range in CRExplorer's layout.
  const auto graph = ReadCsv(dir.File("report/graph.csv"));
  // The header and the six years 2001 to 2006.
  ASSERT_EQ(graph.size(), 7u);
  EXPECT_EQ(graph[0], (std::vector<std::string>{"Year", "NCR", "Median-5", "AVG"}));
  EXPECT_EQ(graph[1], (std::vector<std::string>{"2001", "1", "", ""}));
  // The Median-5 column holds the deviation from the median, here 2, and AVG the deviation from
  // the mean of the same five years: 4 + 1 + 6 + 3 + 9 = 23.
  EXPECT_EQ(graph[2], (std::vector<std::string>{"2002", "6", "2", "1.4"}));    // 6 - 23 / 5
  // The window 3 9 2 5 0 takes in 2007 as 0, which makes the sum 19.
  EXPECT_EQ(graph[5], (std::vector<std::string>{"2005", "2", "-1", "-1.8"}));  // 2 - 19 / 5
}

TEST(ReportRun, PeaksAndTheirWorksOnThePageAndOnStdout) {
  ScratchDir dir;
  std::map<int, int> counts;
  for (int y = 1990; y <= 2009; ++y) counts[y] = 2;
  // With the three citations added below, 2000 counts 33 against a median of 2, hence the
  // deviation 31. The flat 2 of the other years gives them no deviation above 0, so 2000 is the
  // only peak.
  counts[2000] = 30;
  auto refs = ReferencesByYear(counts);
  // One classic of 2000 cited by three papers, in three spellings.
  std::vector<FixturePaper> papers = {
      {2017, refs},
      {2018, {"Garfield, E., Citation indexes for science (2000) Science, 122"}},
      {2019, {"GARFIELD, E., Citation Indexes for Science (2000) Science 122"}},
      {2020, {"Garfield, E., Citation indexes for science (2000) Science, 122"}}};
  RunImport(dir.path(), papers, "\r");
  const ProcessResult report = RunReport(dir.path(), {"--from", "1990", "--out", "out"});
  ASSERT_EQ(report.exit_code, 0) << report.err;
  const auto peaks = CsvRecords(dir.File("out/peaks.csv"));
  ASSERT_EQ(peaks.size(), 1u);
  EXPECT_EQ(peaks[0].at("year"), "2000");
  EXPECT_EQ(peaks[0].at("peak"), "1");
  EXPECT_EQ(peaks[0].at("outer_fence"), "1");
  // The closing semicolon comes from ExportOf, which ends each reference with one.
  EXPECT_EQ(peaks[0].at("top_work"),
            "Garfield, E., Citation indexes for science (2000) Science, 122;");
  EXPECT_EQ(peaks[0].at("top_work_ncr"), "3");
  EXPECT_NE(report.out.find("2000  33  +31  Garfield, E., Citation indexes for science"),
            std::string::npos)
      << report.out;
  EXPECT_NE(report.out.find("Report: out/index.html"), std::string::npos);

  const auto works = CsvRecords(dir.File("out/cited_works.csv"));
  ASSERT_FALSE(works.empty());
  const auto classic = std::find_if(works.begin(), works.end(),
                                    [](const auto& w) { return w.at("work") == "2000-1"; });
  ASSERT_NE(classic, works.end());
  EXPECT_EQ(classic->at("n_cr"), "3");
  // The citing papers are of 2018, 2019 and 2020, one citation each.
  EXPECT_EQ(classic->at("n_pyears"), "3");
  EXPECT_EQ(classic->at("perc_yr"), "0.090909");  // 3 of 33
  // The papers of 2018 and 2020 cite the classic in the same text, so its three citations come
  // down to two members. The first one listed must have the rule "exact"; the other may have any
  // rule.
  size_t members = 0;
  for (const auto& m : CsvRecords(dir.File("out/work_members.csv"))) {
    if (m.at("work") != "2000-1") continue;
    ++members;
    EXPECT_EQ(m.at("rule"), members == 1 ? "exact" : m.at("rule"));
  }
  EXPECT_EQ(members, 2u);  // two distinct stored texts

  const std::string page = ReadFile(dir.File("out/index.html"));
  EXPECT_NE(page.find("<tr data-year=\"2000\">"), std::string::npos);
  EXPECT_NE(page.find("Content-Security-Policy"), std::string::npos);
  EXPECT_EQ(page.find("http://"),
            page.find("http://www.w3.org/2000/svg"));  // only the SVG namespace
}

TEST(ReportRun, MultiRpysHasOneRowPerCitingYearOfThatYearsPapersAlone) {
  ScratchDir dir;
  std::vector<FixturePaper> papers = {
      {2018, ReferencesByYear({{2010, 1}, {2011, 5}, {2012, 1}})},
      {2019, ReferencesByYear({{2010, 2}, {2012, 4}})},
      {2019, ReferencesByYear({{2011, 1}})},
  };
  RunImport(dir.path(), papers, "\r");
  ASSERT_EQ(RunReport(dir.path(), {"--from", "2010"}).exit_code, 0);
  const auto rows = ReadCsv(dir.File("report/multi_rpys.csv"));
  // Deviations are worked out from each citing year's own counts, and years without citations are
  // 0 on both sides, so even the first year has one, unlike in the main series. For 2018 the
  // window of 2010 is 0 0 1 5 1 with the median 1, giving 0. Rank 1 is the largest deviation, and
  // ties take the mean of their ranks: (2 + 3) / 2 = 2.5.
  const std::vector<std::vector<std::string>> expected = {
      {"py", "rpy", "ncr", "deviation", "rank"},
      // 2018: counts 1 5 1 from 2010; the windows reach back to 2008 and 2009
      // (0); the two deviations 0 share the ranks 2 and 3.
      {"2018", "2010", "1", "0", "2.5"},
      {"2018", "2011", "5", "4", "1"},
      {"2018", "2012", "1", "0", "2.5"},
      // 2019: the two papers of the year together, 2 1 4.
      {"2019", "2010", "2", "1", "2"},
      {"2019", "2011", "1", "0", "3"},
      {"2019", "2012", "4", "3", "1"},
  };
  // Must stop the test on a mismatch, since the loop below indexes both lists by the same r.
  ASSERT_EQ(rows.size(), expected.size());
  for (size_t r = 0; r < rows.size(); ++r) EXPECT_EQ(rows[r], expected[r]) << r;
}

TEST(ReportRun, TwoReportsOfTheSameTablesAreByteIdentical) {
  ScratchDir dir;
  auto refs = ReferencesByYear({{1995, 3}, {1996, 9}, {1997, 3}, {1998, 3}, {1999, 1}});
  // Holds quotes, a comma, a tag and a ready-made entity, so the comparison also covers text that
  // CSV and HTML have to escape.
  refs.push_back("Quote \"and\", comma <b>&amp; (1996) x");
  RunImport(dir.path(), {{2019, refs}, {2020, refs}}, "\r");
  // The two reports differ only in their folder, so a time of writing or the folder's name in any
  // file would make the bytes differ.
  ASSERT_EQ(RunReport(dir.path(), {"--out", "a"}).exit_code, 0);
  ASSERT_EQ(RunReport(dir.path(), {"--out", "b"}).exit_code, 0);
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator(dir.File("a"))) {
    ++files;
    const std::string name = entry.path().filename();
    EXPECT_EQ(ReadFile(entry.path()), ReadFile(dir.File("b/" + name))) << name;
  }
  // The loop looks up in b what it finds in a; this count makes sure that a holds the full set,
  // the nine report files that --help names.
  EXPECT_EQ(files, 9u);
}

TEST(ReportRun, LeavesEveryFileOfTheRunAsItWas) {
  ScratchDir dir;
  RunImport(dir.path(), {{2019, ReferencesByYear({{2001, 2}, {2005, 1}})}}, "\r");
  // File name to its bytes and its modification time in nanoseconds. The time also shows a file
  // rewritten with the same content. The map is filled before the report runs, so the new report
  // folder is not part of it.
  std::map<std::string, std::pair<std::string, int64_t>> before;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    struct stat info;
    ASSERT_EQ(stat(entry.path().c_str(), &info), 0);
    before[entry.path().filename()] = {ReadFile(entry.path()),
                                       info.st_mtim.tv_sec * 1000000000 + info.st_mtim.tv_nsec};
  }
  ASSERT_EQ(RunReport(dir.path()).exit_code, 0);
  for (const auto& [name, was] : before) {
    struct stat info;
    ASSERT_EQ(stat(dir.File(name).c_str(), &info), 0) << name;
    EXPECT_EQ(ReadFile(dir.File(name)), was.first) << name;
    EXPECT_EQ(info.st_mtim.tv_sec * 1000000000 + info.st_mtim.tv_nsec, was.second) << name;
  }
}

TEST(ReportRun, HostileTextsStayTextInEveryFile) {
  ScratchDir dir;
  // Both odd bytes are broken UTF-8: 0xC3 opens a two-byte sequence and 0xE9 a three-byte one, but
  // a comma and a space follow. Each is expected to come out as one U+FFFD, the bytes EF BF BD.
  const std::string nasty =
      "<script>alert(1)</script> \"Q\", R & S, cut \xC3, latin1 \xE9 (2001) J, 1";
  RunImport(dir.path(), {{2019, {nasty, nasty, "Plain, A., (2003) x"}}}, "\r");
  ASSERT_EQ(RunReport(dir.path()).exit_code, 0);
  const std::string page = ReadFile(dir.File("report/index.html"));
  EXPECT_EQ(page.find("<script>alert"), std::string::npos);
  EXPECT_NE(
      page.find("&lt;script&gt;alert(1)&lt;/script&gt; &quot;Q&quot;, R &amp; S, cut \xEF\xBF\xBD"),
      std::string::npos);
  // Python's strict decoding raises an error at the first invalid byte, which gives a non-zero
  // exit code. The relative paths work because the shell runs in the scratch folder.
  const ProcessResult utf8 = Shell(
      "/usr/bin/python3 -c \"import sys; [open(f, encoding='utf-8', errors='strict').read() "
      "for f in sys.argv[1:]]\" report/index.html report/cited_works.csv "
      "report/work_members.csv report/peaks.csv report/spectrogram.svg",
      dir.path());
  EXPECT_EQ(utf8.exit_code, 0) << utf8.err;
  const auto works = CsvRecords(dir.File("report/cited_works.csv"));
  // The two identical texts make one work with two citations, the plain reference the other.
  ASSERT_EQ(works.size(), 2u);
  // In the CSV the markup stays as it was cited, because only the page needs HTML escaping;
  // ReadCsv has already undone the CSV quoting.
  EXPECT_EQ(
      works[0].at("label"),
      "<script>alert(1)</script> \"Q\", R & S, cut \xEF\xBF\xBD, latin1 \xEF\xBF\xBD (2001) J, 1;");
  EXPECT_EQ(works[0].at("n_cr"), "2");
}

// Exit code 1 means the tables or the range cannot give a report, 2 a wrong command line, and 0
// success, including the options that only print. Each case has its own scratch folder, so no
// tables carry over from one to the next.
TEST(ReportRun, MessagesAndExitCodes) {
  {
    ScratchDir dir;  // no run here
    const ProcessResult r = RunReport(dir.path());
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("run refyears"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("cr.dbf"), std::string::npos) << r.err;
    // A refusal must not leave an empty report folder behind.
    EXPECT_FALSE(FileExists(dir.File("report")));
  }
  {
    ScratchDir dir;  // an export without references
    RunImport(dir.path(), {{2019, {}}, {2020, {}}}, "\r");
    const ProcessResult r = RunReport(dir.path());
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("cr.dbf holds no cited references"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("References field"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("refyears-convert"), std::string::npos) << r.err;
  }
  {
    ScratchDir dir;  // one reference, without a year; then one with a year
    RunImport(dir.path(), {{2019, {"Anonymous, A report without a year"}}}, "\r");
    const ProcessResult r = RunReport(dir.path());
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("the one cited reference in cr.dbf shows no publication year"),
              std::string::npos)
        << r.err;
    // Imports again into the same folder: the new export and tables take the place of those
    // without a year. One citation also checks the singular forms in the output.
    RunImport(dir.path(), {{2019, ReferencesByYear({{2001, 1}})}}, "\r");
    const ProcessResult one = RunReport(dir.path());
    ASSERT_EQ(one.exit_code, 0) << one.err;
    EXPECT_NE(one.out.find(", 1 cited reference, 1 cited work (matching: variants)"),
              std::string::npos)
        << one.out;
  }
  {
    ScratchDir dir;  // a table held by another program (a run at work)
    RunImport(dir.path(), {{2019, ReferencesByYear({{2001, 2}})}}, "\r");
    LockHolder holder("cr.dbf", LockHolder::Kind::kFlock);
    // Without the lock the report would find nothing in its way, and the checks below would fail
    // for the wrong reason.
    ASSERT_TRUE(holder.held());
    const ProcessResult r = RunReport(dir.path());
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("cr.dbf: in use by another program"), std::string::npos) << r.err;
  }
  {
    ScratchDir dir;  // a range outside the series
    RunImport(dir.path(), {{2019, ReferencesByYear({{2001, 2}})}}, "\r");
    const ProcessResult r = RunReport(dir.path(), {"--from", "1500", "--to", "1600"});
    EXPECT_EQ(r.exit_code, 1);
    // Only 2001 is cited, yet the series named in the message begins in 2000.
    EXPECT_NE(r.err.find("holds no year of the series 2000-2001"), std::string::npos) << r.err;
  }
  const struct {
    std::vector<std::string> args;
    const char* message;
  } usage[] = {
      {{"--top", "0"}, "--top needs a number from 1 to 100"},
      {{"--top"}, "--top needs a value"},
      {{"--match", "fuzzy"}, "--match is none, exact or variants, not 'fuzzy'"},
      {{"--from", "19x0"}, "--from needs a year"},
      {{"--from", "2000", "--to", "1990"}, "--from is after --to"},
      {{"--bogus"}, "unknown option --bogus"},
      {{"extra"}, "unexpected argument 'extra'"},
      {{"--out", ""}, "--out needs a folder name"},
  };
  // The folders are empty, which alone would end with exit code 1 as in the first case. Getting 2
  // shows that the arguments are checked before any table is looked for.
  for (const auto& u : usage) {
    ScratchDir dir;
    const ProcessResult r = RunReport(dir.path(), u.args);
    EXPECT_EQ(r.exit_code, 2) << u.message;
    EXPECT_NE(r.err.find(u.message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Usage: refyears-report"), std::string::npos);
  }
  const struct {
    const char* option;
    const char* begins;
  } questions[] = {{"--help", "Usage: refyears-report"},
                   {"-h", "Usage: refyears-report"},
                   {"--version", "refyears-report "},
                   {"-V", "refyears-report "}};
  for (const auto& q : questions) {
    ScratchDir dir;
    const ProcessResult r = RunReport(dir.path(), {q.option});
    EXPECT_EQ(r.exit_code, 0) << q.option;
    // rfind with position 0 can match only at the very start, so this tests how the output begins.
    EXPECT_EQ(r.out.rfind(q.begins, 0), 0u) << q.option;
    EXPECT_TRUE(fs::is_empty(dir.path())) << q.option << ": writes nothing";
  }
  ScratchDir dir;
  const ProcessResult help = RunReport(dir.path(), {"--help"});
  // The four tables the report reads, then the nine files it writes.
  for (const char* named : {"cr.dbf", "ti.dbf", "rpys.dbf", "median.dbf", "index.html",
                            "spectrogram.svg", "spectrogram.png", "rpys_series.csv", "graph.csv",
                            "peaks.csv", "cited_works.csv", "work_members.csv", "multi_rpys.csv"}) {
    EXPECT_NE(help.out.find(named), std::string::npos) << named << " in --help";
  }
}

// A range given to refyears whose first year is after its last leaves median
// empty: the report says so, and which years it used instead.
TEST(ReportRun, AnEmptyRangeOfTheRunIsNamedWithTheYearsUsedInstead) {
  ScratchDir dir;
  // The keys give 2006 as the first year and 1990 as the last, so no year can lie in the range.
  RunImport(dir.path(), {{2019, ReferencesByYear(kExample)}}, "20061990");
  const ProcessResult r = RunReport(dir.path());
  // The replaced range is only a notice on stderr; the report is still made and the exit code
  // stays 0.
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("median.dbf holds no year: the range given to refyears held none (its "
                       "first year after its last, or no cited year in it); the report uses "
                       "2000-2006 instead"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.out.find("Range used: 2000-2006"), std::string::npos) << r.out;
  // With a range of its own the report does not need the one from median.dbf, so the notice must
  // not appear.
  const ProcessResult chosen = RunReport(dir.path(), {"--from", "2001", "--to", "2005"});
  EXPECT_EQ(chosen.err.find("median.dbf holds no year"), std::string::npos) << chosen.err;
}

}  // namespace
}  // namespace refyears::testing
