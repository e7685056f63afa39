// The same 127 papers exported twice by Scopus in 2022, as CSV and as classic
// RIS: the converted CSV gives the run the same papers and, year by year, the
// same counts of cited references, within what the two formats force:
//  - the RIS export now and then writes two references on one line, and the
//    CSV cell separates them;
//  - in the RIS export the run ends a reference list at a line whose fifth
//    byte is "-" ("Ruiz-Garcia, ...") and loses the rest of that list, which
//    the converter guards against;
//  - in the RIS export parentheses in a title before the year make the run
//    read a wrong year (1, 2, 200, ...), which the converter writes as
//    brackets;
//  - the CSV adds the title in the original language in brackets after the
//    English one, and gives the citation count that the RIS note "Cited By
//    :N" does not give the run.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "convert/convert_run.h"
#include "support/table_dump.h"

namespace refyears::testing {
namespace {

std::map<int, long> CountsPerYear(const RunTables& tables) {
  std::map<int, long> counts;
  for (const CitedRow& row : tables.cr) {
    if (row.rpy != 0) ++counts[row.rpy];
  }
  return counts;
}

TEST(TwinExports, ConvertedCsvGivesTheRunThePapersAndYearCountsOfTheRisExport) {
  const std::string csv = CorpusNewDir() + "/mergesr_2022_scopus_a.csv";
  const std::string ris = CorpusDir() + "/mergesr_2022.ris";
  if (!FileExists(csv) || !FileExists(ris)) GTEST_SKIP() << "no twin exports at " << csv;

  ScratchDir from_ris;
  std::filesystem::copy_file(ris, from_ris.File("scopus.ris"));
  RunTables expected = RunAndRead(from_ris.path());
  TableDump expected_ti = DumpTable(from_ris.File("ti.dbf"));

  ScratchDir from_csv;
  ProcessResult convert = RunConvert(from_csv.path(), {csv});
  ASSERT_EQ(convert.exit_code, 0) << convert.err;
  RunTables actual = RunAndRead(from_csv.path());
  TableDump actual_ti = DumpTable(from_csv.File("ti.dbf"));

  // The same papers, in the same order, with the same keywords.
  ASSERT_EQ(actual.ti, 127u);
  ASSERT_EQ(expected.ti, 127u);
  EXPECT_EQ(actual.kw, expected.kw);
  for (size_t i = 0; i < 127; ++i) {
    std::vector<std::string> a = SplitDumpLine(actual_ti.lines[i]);
    std::vector<std::string> e = SplitDumpLine(expected_ti.lines[i]);
    // The values of a dump line follow its deletion mark.
    for (size_t field = 0; field < expected_ti.field_names.size(); ++field) {
      const std::string& name = expected_ti.field_names[field];
      const std::string &got = a[field + 1], &want = e[field + 1];
      if (name == "NR" || name == "PY" || name == "DOI" || name == "VOL" || name == "IS") {
        EXPECT_EQ(got, want) << name << " of paper " << i + 1;
      }
      if (name == "TI") {
        EXPECT_EQ(got.substr(0, want.size()), want) << "title of paper " << i + 1;
      }
    }
  }
  EXPECT_NEAR(static_cast<double>(actual.au), static_cast<double>(expected.au), 2);

  // Year by year: never fewer references than the RIS export gives (but for
  // one, where a line of two references in RIS meets two lines in CSV), and
  // the differences together within 2 % of all references with a year.
  std::map<int, long> a = CountsPerYear(actual), e = CountsPerYear(expected);
  long total = 0, difference = 0;
  for (const auto& [year, count] : e) total += count;
  for (int year = 0; year <= 2100; ++year) {
    long got = a.count(year) ? a[year] : 0, want = e.count(year) ? e[year] : 0;
    difference += std::labs(got - want);
    if (year >= 1000) {
      EXPECT_GE(got, want - 1) << "year " << year;
    }
  }
  EXPECT_LE(difference * 100, total * 2) << difference << " of " << total;
  // Every year the converted export gives is a plausible one.
  EXPECT_GE(a.begin()->first, 1000);
  std::cout << "twin exports: " << expected.cr.size() << " cr rows from RIS, " << actual.cr.size()
            << " from CSV; per-year difference " << difference << " of " << total << "\n";
}

}  // namespace
}  // namespace refyears::testing
