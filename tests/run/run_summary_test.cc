// The lines a run ends with on standard error: the figures read back from its
// tables, plurals, and the ranges that hold no year.
#include "run/run_summary.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/support.h"

namespace refyears {
namespace {

// Closes the expected text of the cases whose range holds at least one year. The other cases end
// in advice on what to change before another run, so the pointer to the report must not appear
// there.
const std::string kNext =
    "refyears: next: refyears-report (the spectrogram, its peaks, report/index.html)\n";

TEST(RunSummary, SaysWhatTheRunReadAndWhatComesNext) {
  const struct {
    const char* what;
    // Filled by position: papers, references, references with a year, the span of cited years, the
    // number of years in the range, and the span found there. The count without a year is derived,
    // 15 - 13 = 2, and the spans are nullopt when there is no year to name.
    RunFigures figures;
    // The range as typed, which may be fractional or reversed. The summary adds the span found
    // only where it differs from this: 1949.5 to 2000 gets "1950 to 2000" after its 51 years,
    // while 1987 to 1987 gets nothing more.
    YearRange asked;
    std::string expected;
  } cases[] = {
      {"one of each",
       {1, 1, 1, YearSpan{1987, 1987}, 1, YearSpan{1987, 1987}},
       {1987, 1987},
       "refyears: 1 paper, 1 cited reference (1 with a year, 0 without)\n"
       "refyears: cited years 1987 to 1987 (1 year); range 1987 to 1987: 1 year\n" +
           kNext},
      {"the range reaches past the series",
       {4, 15, 13, YearSpan{1900, 2014}, 115, YearSpan{1900, 2014}},
       {0, 2026},
       "refyears: 4 papers, 15 cited references (13 with a year, 2 without)\n"
       "refyears: cited years 1900 to 2014 (115 years); range 0 to 2026: 115 years, 1900 to "
       "2014\n" +
           kNext},
      {"a fractional year as typed",
       {4, 15, 13, YearSpan{1900, 2014}, 51, YearSpan{1950, 2000}},
       {Number::Fraction(1949.5), 2000},
       "refyears: 4 papers, 15 cited references (13 with a year, 2 without)\n"
       "refyears: cited years 1900 to 2014 (115 years); range 1949.5 to 2000: 51 years, 1950 "
       "to 2000\n" +
           kNext},
      {"first year after the last",
       {4, 15, 13, YearSpan{1900, 2014}, 0, std::nullopt},
       {2000, 1950},
       "refyears: 4 papers, 15 cited references (13 with a year, 2 without)\n"
       "refyears: cited years 1900 to 2014 (115 years); range 2000 to 1950: no year\n"
       "refyears: its first year is after its last; run again with the earlier first\n"},
      {"a range beside the series",
       {4, 15, 13, YearSpan{1900, 2014}, 0, std::nullopt},
       {1800, 1850},
       "refyears: 4 papers, 15 cited references (13 with a year, 2 without)\n"
       "refyears: cited years 1900 to 2014 (115 years); range 1800 to 1850: no year\n"
       "refyears: no cited year lies in it; run again with a range within 1900 to 2014\n"},
      {"no reference with a year",
       {2, 3, 0, std::nullopt, 0, std::nullopt},
       {0, 2026},
       "refyears: 2 papers, 3 cited references (0 with a year, 3 without)\n"
       "refyears: no cited reference has a year, so the year tables are empty; an export\n"
       "  made without its References field has none (refyears-convert reads the Scopus\n"
       "  CSV exports that have them)\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RunSummary(c.figures, c.asked), c.expected) << c.what;
  }
}

// The figures come from the tables a real run leaves, which stay unchanged.
TEST(RunSummary, ReadsTheFiguresFromTheTablesOfARun) {
  testing::ScratchDir dir;
  testing::WriteFile("scopus.ris",
                     testing::ReadFile(testing::SourceDir() + "/examples/scopus.ris"));
  // The keys fill both year fields, 1950 and 2000, with no Enter between them.
  ASSERT_EQ(testing::RunRefyears(dir.path(), "19502000").exit_code, 0);
  // Taken before the figures are read, so that the comparison at the end can show that reading
  // wrote nothing.
  const std::string cr = testing::ReadFile("cr.dbf");
  const std::string median = testing::ReadFile("median.dbf");
  const auto figures = ReadRunFigures();
  ASSERT_TRUE(figures.has_value());
  EXPECT_EQ(figures->papers, 4u);
  EXPECT_EQ(figures->references, 15u);
  EXPECT_EQ(figures->with_year, 13u);
  ASSERT_TRUE(figures->series.has_value());
  EXPECT_EQ(figures->series->first, 1900);
  EXPECT_EQ(figures->series->last, 2014);
  // Both ends count: 2000 - 1950 + 1 = 51. The series above still spans 1900 to 2014, because the
  // typed range does not narrow it.
  EXPECT_EQ(figures->range_years, 51u);
  ASSERT_TRUE(figures->range_found.has_value());
  EXPECT_EQ(figures->range_found->first, 1950);
  EXPECT_EQ(figures->range_found->last, 2000);
  EXPECT_EQ(testing::ReadFile("cr.dbf"), cr);
  EXPECT_EQ(testing::ReadFile("median.dbf"), median);

  // Has to come after the comparisons, which still need this file. cr.dbf stays in place, so a
  // single absent table is enough to give no figures instead of partial ones.
  std::remove("median.dbf");
  EXPECT_FALSE(ReadRunFigures().has_value()) << "a table gone: no figures, no question";
}

}  // namespace
}  // namespace refyears
