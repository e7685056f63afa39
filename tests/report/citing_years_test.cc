// The citing year of a paper comes from ti.dbf by the paper's number, which
// is its place in the export: a record without a title has no row in ti, so
// the numbers of the later papers exceed the rows of ti.
#include <gtest/gtest.h>

#include "report/report_fixture.h"
#include "report/tables.h"

namespace refyears::testing {
namespace {

TEST(CitingYears, PapersNumberedBeyondTheRowsOfTiKeepTheirYear) {
  ScratchDir dir;
  // Paper 1 has no title and no row in ti; papers 2 and 3 are the rows.
  std::string ris = "TY  - JOUR\nPY  - 2001\nAU  - Untitled, A.\nER  - \n\n";
  ris += ExportOf({{2018, ReferencesByYear({{2010, 2}})}, {2019, ReferencesByYear({{2011, 3}})}});
  for (const std::string from : {"TI  - Paper 1", "TI  - Paper 2"}) {
    const std::string to = from == "TI  - Paper 1" ? "TI  - Second" : "TI  - Third";
    ris.replace(ris.find(from), from.size(), to);
  }
  WriteFile(dir.File("scopus.ris"), ris);
  ASSERT_EQ(RunRefyears(dir.path(), "\r").exit_code, 0);

  report::CitingYears citing;
  std::string error;
  ASSERT_TRUE(report::ReadCitingYears(dir.File("ti.dbf"), &citing, &error)) << error;
  EXPECT_EQ(citing.papers(), 2u);
  EXPECT_EQ(citing.Of("n1"), 0);
  EXPECT_EQ(citing.Of("n2"), 2018);
  EXPECT_EQ(citing.Of("n3"), 2019);  // beyond the two rows of ti
  EXPECT_EQ(citing.Of("n4"), 0);

  const ProcessResult report = RunReport(dir.path(), {"--from", "2010"});
  ASSERT_EQ(report.exit_code, 0) << report.err;
  EXPECT_NE(report.out.find("Papers: 2\n"), std::string::npos) << report.out;
  const auto rows = ReadCsv(dir.File("report/multi_rpys.csv"));
  std::vector<std::string> counts;  // py, rpy and ncr of each row
  for (size_t r = 1; r < rows.size(); ++r)
    counts.push_back(rows[r][0] + " " + rows[r][1] + " " + rows[r][2]);
  EXPECT_EQ(counts,
            (std::vector<std::string>{"2018 2010 2", "2018 2011 0", "2019 2010 0", "2019 2011 3"}));
}

// A number far above the rows (an edited table) is held without sizing the
// memory for it.
TEST(CitingYears, ANumberFarAboveTheRowsIsHeldApart) {
  report::CitingYears citing(2);
  citing.Set(1, 1999);
  citing.Set(99999999, 2005);
  EXPECT_EQ(citing.Of("n99999999 "), 2005);
  EXPECT_EQ(citing.Of("n1"), 1999);
  EXPECT_EQ(citing.Of("n2"), 0);
  EXPECT_EQ(citing.Of("n999999999999999999999"), 0);
  EXPECT_EQ(citing.Of("x1"), 0);
  citing.Set(3, 0);  // a paper without a year
  EXPECT_EQ(citing.papers(), 3u);
  // Whether ti holds a paper, apart from its year.
  const struct {
    const char* nr;
    uint64_t number;
    int year;
  } cases[] = {{"n1", 1, 1999},     {"n2", 0, 0}, {"n3", 3, 0}, {"n99999999", 99999999, 2005},
               {"n99999998", 0, 0}, {"x1", 0, 0}};
  for (const auto& c : cases) {
    const report::CitingYears::Paper paper = citing.Find(c.nr);
    EXPECT_EQ(paper.number, c.number) << c.nr;
    EXPECT_EQ(paper.year, c.year) << c.nr;
  }
}

// The counts of a walk over cr, kept in arrays by year, are those of the maps
// row by row: rows without a cited year or a citing year, a paper's rows one
// after the other and interleaved, and more citing years than the arrays hold.
TEST(CitedTally, CountsAsTheMapsDo) {
  std::vector<std::pair<int, int>> rows = {{0, 2001},    {1999, 0},    {1999, 2001}, {1999, 2001},
                                           {2000, 2001}, {1999, 2002}, {2000, 2001}, {0, 0},
                                           {9999, 9999}, {1, 1},       {2000, 2002}};
  for (int py = 1000; py < 1400; ++py) rows.push_back({1500 + py % 7, py});
  rows.push_back({1501, 1200});
  report::CitedTally tally;
  report::CitedCounts counts;
  for (const auto& [rpy, py] : rows) {
    tally.Add(rpy, py);
    counts.Add(rpy, py);
  }
  const report::CitedCounts tallied = tally.Counts();
  EXPECT_EQ(tallied.rows, counts.rows);
  EXPECT_EQ(tallied.without_year, counts.without_year);
  EXPECT_EQ(tallied.per_year, counts.per_year);
  EXPECT_EQ(tallied.by_citing_year, counts.by_citing_year);
}

}  // namespace
}  // namespace refyears::testing
