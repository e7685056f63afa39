#include "analysis/median_deviation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/analysis_tables.h"
#include "storage/workareas.h"
#include "support/support.h"

namespace refyears::testing {
namespace {

class MedianDeviationTest : public ::testing::Test {
 protected:
  void TearDown() override { ResetWorkAreas(); }
  ScratchDir dir_;
};

constexpr const char* kBlank = "         ";

// Every year from the third on gets its count minus the middle of the five
// counts around it, counting 0 past the last year; the first two stay blank,
// which differs in the file from a deviation of 0.
TEST_F(MedianDeviationTest, DeviationFromTheMedianOfTheFiveYearWindow) {
  const struct {
    const char* name;
    std::vector<int64_t> counts;
    std::vector<std::string> median;  // the stored text, record by record
  } cases[] = {
      {"worked example",
       {4, 1, 6, 3, 9, 2, 5},
       {kBlank, kBlank, "        2", "        0", "        4", "       -1", "        3"}},
      {"three years: only the third, over 5 7 2 0 0", {5, 7, 2}, {kBlank, kBlank, "        0"}},
      {"two years", {8, 3}, {kBlank, kBlank}},
      {"one year", {8}, {kBlank}},
      {"an empty series", {}, {}},
      {"a cited year among years without citations",
       {0, 0, 0, 0, 0, 3, 0, 0},
       {kBlank, kBlank, "        0", "        0", "        0", "        3", "        0",
        "        0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MakeSeries(2000, c.counts);
    MedianDeviation();
    ASSERT_NE(TableInArea(1), nullptr) << "median stays open in area 1";
    DBCLOSEALL();

    const DbfFile median = ReadDbf(dir_.File("median.dbf"));
    ASSERT_EQ(median.rows.size(), c.counts.size());
    EXPECT_EQ(median.Column("MEDIAN"), c.median);
    EXPECT_EQ(median.Numbers("RPYS"), c.counts);
    for (size_t i = 0; i < median.rows.size(); ++i) {
      EXPECT_EQ(median.Numbers("RPY")[i], 2000 + static_cast<int64_t>(i));
      EXPECT_EQ(median.Column("QUANTILE")[i], "       ") << "record " << i + 1;
    }
  }
}

// The load appends rpys.dbf in its record order, even when an index from an
// earlier run, ordering it otherwise, lies beside it as rpys.ntx.
TEST_F(MedianDeviationTest, LoadIgnoresAStaleIndexBesideTheSeries) {
  MakeSeries(1990, {1, 9, 4, 7});
  DBUSEAREA("rpys");
  DBCREATEINDEX("rpys", "-rpys");
  DBCLOSEALL();
  const std::string stale = ReadFile(dir_.File("rpys.ntx"));
  ASSERT_EQ(stale.size(), 2048u);

  MedianDeviation();
  DBCLOSEALL();
  const DbfFile median = ReadDbf(dir_.File("median.dbf"));
  EXPECT_EQ(median.Numbers("RPY"), (std::vector<int64_t>{1990, 1991, 1992, 1993}));
  EXPECT_EQ(median.Numbers("RPYS"), (std::vector<int64_t>{1, 9, 4, 7}));
  EXPECT_EQ(median.Column("MEDIAN")[2], "        0") << "4 minus the middle of 1 9 4 7 0";
  EXPECT_EQ(median.Column("MEDIAN")[3], "        3") << "7 minus the middle of 9 4 7 0 0";
  EXPECT_EQ(ReadFile(dir_.File("rpys.ntx")), stale) << "the stale index is left alone";
}

}  // namespace
}  // namespace refyears::testing
