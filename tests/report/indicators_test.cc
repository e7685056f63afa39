// The indicators of the works of one cited year, on a work-by-citing-year
// table made by hand: three works over eight citing years, one cited at once
// and then little (a hot paper), one cited late (a sleeping beauty), one
// cited evenly (a constant performer). The expected symbols follow from the
// z-scores of each cell, worked out by hand below.
#include "report/indicators.h"

#include <gtest/gtest.h>

#include "report/works.h"

namespace refyears::report {
namespace {

// Citations per citing year 2000..2007 of the three works of cited year 2000.
//   early: 10 10 10  1  1  1  1  1   (35)
//   late:   0  0  0 10 10 10 10 10   (50)
//   even:   5  5  5  5  5  5  5  5   (40)
// Column sums 15 15 15 16 16 16 16 16, total 125. For "early" in 2000:
// e = 35*15/125 = 4.2, z = (10 - 4.2)/sqrt(4.2) = 2.8 ('+'); in 2003: e = 4.48,
// z = (1 - 4.48)/2.12 = -1.6 ('-'). For "late" in 2000: e = 6, z = -2.4; in
// 2003: e = 6.4, z = 1.4. For "even" |z| < 0.1 in every year.
YearWorks HandTable() {
  YearTexts texts;
  const int early[8] = {10, 10, 10, 1, 1, 1, 1, 1};
  const int late[8] = {0, 0, 0, 10, 10, 10, 10, 10};
  for (int p = 0; p < 8; ++p) {
    for (int i = 0; i < early[p]; ++i) texts.Add("Early, A., (2000) First", 2000 + p);
    for (int i = 0; i < late[p]; ++i) texts.Add("Late, B., (2000) Second", 2000 + p);
    for (int i = 0; i < 5; ++i) texts.Add("Even, C., (2000) Third", 2000 + p);
  }
  texts.Add("Early, A., (2000) First", 1999);  // cited before it appeared: not considered
  texts.Add("Early, A., (2000) First", 0);     // a citing paper without a year
  // Texts that name no work, in every citing year: no part of the table.
  for (int p = 0; p < 8; ++p) texts.Add("(2000) undefined", 2000 + p);
  return WorkGrouper(match::Mode::kExact, {}).Group(2000, texts);
}

TEST(Indicators, HandTableGivesTheSequencesTypesAndShares) {
  const YearWorks year = HandTable();
  ASSERT_EQ(year.works.size(), 4u);
  ASSERT_EQ(year.placeholders, 3u);
  // Work order: the most cited first.
  ASSERT_EQ(year.Label(0), "Late, B., (2000) Second");
  ASSERT_EQ(year.Label(1), "Even, C., (2000) Third");
  ASSERT_EQ(year.Label(2), "Early, A., (2000) First");

  const std::vector<WorkIndicators> got = ComputeIndicators(year, {1995, 2007});
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[3].sequence, "");
  EXPECT_EQ(got[3].works_of_year, 0u);
  struct Expected {
    const char* sequence;
    const char* type;
    uint32_t n_pyears, at_most, below, top50, top25, top10;
  };
  // Tops per year: in 2000-2002 the cells (early, late, even) are 10, 0, 5,
  // borders 0 (50 %), 5 (25 %) and 5 (10 %); in 2003-2007 they are 1, 10, 5,
  // borders 1, 5 and 5.
  const Expected expected[3] = {
      {"---+++++", "Sleeping beauty", 5, 3, 2, 5, 5, 5},
      {"00000000", "Constant performer", 8, 2, 1, 8, 0, 0},
      {"+++-----", "Hot paper", 8, 1, 0, 3, 3, 3},
  };
  for (int w = 0; w < 3; ++w) {
    SCOPED_TRACE(year.Label(w));
    EXPECT_EQ(got[w].sequence, expected[w].sequence);
    EXPECT_EQ(got[w].type, expected[w].type);
    EXPECT_EQ(got[w].n_pyears, expected[w].n_pyears);
    EXPECT_EQ(got[w].pyears_of_year, 8u);
    EXPECT_EQ(got[w].works_at_most, expected[w].at_most);
    EXPECT_EQ(got[w].works_below, expected[w].below);
    EXPECT_EQ(got[w].works_of_year, 3u);
    EXPECT_EQ(got[w].n_top50, expected[w].top50);
    EXPECT_EQ(got[w].n_top25, expected[w].top25);
    EXPECT_EQ(got[w].n_top10, expected[w].top10);
  }
}

TEST(Indicators, CitingYearsStartAtTheCitedYearOrTheFirstOfTheData) {
  const YearWorks year = HandTable();
  // The data begin in 2003: five considered years, the late work even there.
  const std::vector<WorkIndicators> later = ComputeIndicators(year, {2003, 2007});
  EXPECT_EQ(later[0].sequence.size(), 5u);
  EXPECT_EQ(later[2].n_pyears, 5u);
  // A cited year after the data's last citing year has no considered year.
  const std::vector<WorkIndicators> none = ComputeIndicators(year, {1990, 1999});
  EXPECT_EQ(none[0].sequence, "");
  EXPECT_EQ(none[0].type, "");
  EXPECT_EQ(none[0].n_pyears, 0u);
  EXPECT_EQ(none[0].pyears_of_year, 0u);
}

TEST(Indicators, SequenceTypesByTheirDefinitions) {
  struct Case {
    const char* sequence;
    const char* cited;  // '1' where the work is cited in that year
    const char* type;
  };
  const Case cases[] = {
      // '-' in two of the first three, '+' later.
      {"-0-0000+", "01011111", "Sleeping beauty"},
      {"--0", "001", ""},  // no fourth position
      // Over 80 % not '-' and over 80 % cited; exactly 80 % is not enough.
      {"0000-", "11111", ""},
      {"00000-", "111111", "Constant performer"},
      {"000000", "111110", "Constant performer"},
      {"00000", "11110", ""},
      // '+' in two of the first three.
      {"+0+", "111", "Constant performer + Hot paper"},
      // Not '+' in two of the first four, '+' twice from the fifth on, not '+'
      // in two of the last three; it is also a constant performer.
      {"00++++00", "11111111", "Constant performer + Life cycle"},
      {"00+++++0", "11111111", "Constant performer"},  // only one of the last three not '+'
      {"-0--0+0+0", "011011101", "Sleeping beauty + Life cycle"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sequence);
    std::vector<bool> cited;
    for (const char* p = c.cited; *p != '\0'; ++p) cited.push_back(*p == '1');
    EXPECT_EQ(SequenceType(c.sequence, cited), c.type);
  }
}

}  // namespace
}  // namespace refyears::report
