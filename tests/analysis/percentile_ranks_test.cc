#include "analysis/percentile_ranks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "analysis/analysis_tables.h"
#include "analysis/median_deviation.h"
#include "base/number.h"
#include "storage/workareas.h"
#include "support/support.h"

namespace refyears::testing {
namespace {

class PercentileRanksTest : public ::testing::Test {
 protected:
  void TearDown() override { ResetWorkAreas(); }

  // The series loaded into `median` with its deviations, narrowed to
  // [byear, eyear] and ranked; `median` read back from its bytes.
  DbfFile Rank(int first_year, const std::vector<int64_t>& counts, Number byear, Number eyear) {
    MakeSeries(first_year, counts);
    MedianDeviation();
    RangeAndRanks(byear, eyear);
    DBCLOSEALL();
    return ReadDbf(dir_.File("median.dbf"));
  }

  ScratchDir dir_;
};

struct Ranked {
  int64_t year;
  std::string quantile;  // the stored text
};

std::vector<Ranked> Ranks(const DbfFile& median) {
  std::vector<Ranked> ranked;
  const std::vector<int64_t> years = median.Numbers("RPY");
  const std::vector<std::string> quantiles = median.Column("QUANTILE");
  for (size_t i = 0; i < years.size(); ++i) ranked.push_back({years[i], quantiles[i]});
  return ranked;
}

bool operator==(const Ranked& a, const Ranked& b) {
  return a.year == b.year && a.quantile == b.quantile;
}

void PrintTo(const Ranked& r, std::ostream* out) { *out << r.year << ":'" << r.quantile << "'"; }

// The years inside the range, both ends included, keep their rows in year
// order; the N-th highest count of VCOUNT years ranks (100 (VCOUNT - N) + 50)
// / VCOUNT, the middle of its share of the scale; equal counts rank the earlier
// year higher.
TEST_F(PercentileRanksTest, RangeKeepsItsYearsAndRanksThemByCount) {
  const struct {
    const char* name;
    int first_year;
    std::vector<int64_t> counts;
    Number byear, eyear;
    std::vector<Ranked> expected;  // in record order
  } cases[] = {
      {"worked example",
       2010,
       {3, 5, 3, 0},
       0,
       9999,
       {{2010, "  62.50"}, {2011, "  87.50"}, {2012, "  37.50"}, {2013, "  12.50"}}},
      {"a single year ranks in the middle", 2000, {7}, 0, 9999, {{2000, "  50.00"}}},
      {"equal counts: the earlier year higher",
       2000,
       {4, 4, 4},
       0,
       9999,
       {{2000, "  83.33"}, {2001, "  50.00"}, {2002, "  16.67"}}},
      {"zero counts last, in year order",
       2000,
       {0, 2, 0, 1},
       0,
       9999,
       {{2000, "  37.50"}, {2001, "  87.50"}, {2002, "  12.50"}, {2003, "  62.50"}}},
      {"both ends of the range kept",
       2000,
       {4, 1, 6, 3, 9, 2, 5},
       2001,
       2003,
       {{2001, "  16.67"}, {2002, "  83.33"}, {2003, "  50.00"}}},
      {"year 0 kept by an initial year 0", 0, {1, 2}, 0, 9999, {{0, "  25.00"}, {1, "  75.00"}}},
      {"a fractional initial year",
       18,
       {5, 5, 5, 5},
       Number::Fraction(19.5),
       9999,
       {{20, "  75.00"}, {21, "  25.00"}}},
      {"initial year above the last year", 2000, {1, 2, 3}, 2002, 2001, {}},
      {"last year below the series", 2000, {1, 2, 3}, 0, 1999, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Ranks(Rank(c.first_year, c.counts, c.byear, c.eyear)), c.expected);
  }
}

// Twenty years rank 97.50 down to 2.50, in steps of 5.
TEST_F(PercentileRanksTest, TwentyYearsSpanTheScaleEvenly) {
  std::vector<int64_t> counts;
  for (int64_t count = 20; count >= 1; --count) counts.push_back(count);
  const DbfFile median = Rank(2001, counts, 0, 9999);
  const std::vector<std::string> quantiles = median.Column("QUANTILE");
  ASSERT_EQ(quantiles.size(), 20u);
  for (size_t n = 1; n <= 20; ++n) {
    EXPECT_EQ(quantiles[n - 1], Stored(97.5 - 5.0 * static_cast<double>(n - 1), 7, 2))
        << "rank " << n;
  }
}

// The deviations of the kept rows stay those of the whole series: the first
// kept rows were computed with neighbours now removed, and the first two years
// of the series stay blank when kept.
TEST_F(PercentileRanksTest, RangeKeepsDeviationsOfTheWholeSeries) {
  const struct {
    const char* name;
    Number byear, eyear;
    std::vector<std::string> median;
  } cases[] = {
      {"inside the series", 2003, 2005, {"        0", "        4", "       -1"}},
      {"from the start", 0, 2002, {"         ", "         ", "        2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const DbfFile median = Rank(2000, {4, 1, 6, 3, 9, 2, 5}, c.byear, c.eyear);
    EXPECT_EQ(median.Column("MEDIAN"), c.median);
  }
}

// With the default range the years after the current year go from `median`
// but stay in the series of rpys.dbf.
TEST_F(PercentileRanksTest, DefaultRangeRemovesYearsAfterTheCurrentYear) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const int current = local.tm_year + 1900;

  const DbfFile median = Rank(current - 1, {2, 3, 4, 5}, 0, current);
  EXPECT_EQ(Ranks(median), (std::vector<Ranked>{{current - 1, "  25.00"}, {current, "  75.00"}}));
  EXPECT_EQ(ReadDbf(dir_.File("rpys.dbf")).rows.size(), 4u);
}

// rpys.ntx orders the kept rows by descending count, ties by record number.
TEST_F(PercentileRanksTest, RankIndexWalksInDescendingCountOrder) {
  Rank(2008, {9, 3, 3, 5, 3, 0}, 2009, 9999);
  EXPECT_EQ(WalkIndex(dir_, "rpys.ntx"),
            (std::vector<std::pair<int64_t, int64_t>>{{-5, 3}, {-3, 1}, {-3, 2}, {-3, 4}, {0, 5}}));
  EXPECT_EQ(ReadFile(dir_.File("rpys.ntx")).substr(22, 6), std::string("-rpys\0", 6));
}

TEST_F(PercentileRanksTest, RangeWithoutYearsLeavesAnEmptyTableAndIndex) {
  const DbfFile median = Rank(2000, {4, 1, 6}, 3000, 9999);
  EXPECT_TRUE(median.rows.empty());
  EXPECT_EQ(ReadFile(dir_.File("median.dbf")).size(), 163u);
  EXPECT_EQ(ReadFile(dir_.File("rpys.ntx")).size(), 2048u);
  EXPECT_TRUE(WalkIndex(dir_, "rpys.ntx").empty());
}

}  // namespace
}  // namespace refyears::testing
