// The year series, the five-year median deviation and the percentile ranks,
// by the rules of the run's rpys and median tables.
#include "report/series.h"

#include <gtest/gtest.h>

namespace refyears::report {
namespace {

TEST(Series, StartsAtTheCenturyOfTheEarliestYearAndFillsGapsWithZeros) {
  const auto series = BuildSeries({{1998, 2}, {2001, 1}, {2003, 1}});
  ASSERT_EQ(series.size(), 104u);  // 1900 .. 2003
  EXPECT_EQ(series.front().year, 1900);
  EXPECT_EQ(series.back().year, 2003);
  EXPECT_EQ(series[98].ncr, 2u);
  EXPECT_EQ(series[99].ncr, 0u);
  EXPECT_EQ(series[101].ncr, 1u);
  EXPECT_TRUE(BuildSeries({}).empty());
  // A year below 100 starts the series at year 0.
  const auto early = BuildSeries({{19, 1}, {2015, 1}});
  EXPECT_EQ(early.size(), 2016u);
  EXPECT_EQ(early.front().year, 0);
}

TEST(Series, DeviationFromTheFiveYearMedianWithZerosPastTheEnd) {
  const struct {
    std::vector<uint64_t> counts;
    std::vector<std::optional<int64_t>> deviations;
  } cases[] = {
      // The window t-2 .. t+2; the last two windows are filled with zeros.
      {{4, 1, 6, 3, 9, 2, 5}, {std::nullopt, std::nullopt, 2, 0, 4, -1, 3}},
      {{5, 7, 2}, {std::nullopt, std::nullopt, 0}},
      {{5, 7}, {std::nullopt, std::nullopt}},
      {{0, 0, 0, 3, 0, 0, 0}, {std::nullopt, std::nullopt, 0, 3, 0, 0, 0}},
      {{}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Deviations(c.counts), c.deviations);
}

TEST(Series, PercentileRanksByCountWithEarlierYearsFirstOnTies) {
  const struct {
    std::vector<int64_t> values;
    std::vector<std::string> ranks;
  } cases[] = {
      {{3, 5, 3, 0}, {"62.50", "87.50", "37.50", "12.50"}},
      {{7}, {"50.00"}},
      {{1, 1, 1}, {"83.33", "50.00", "16.67"}},
      {{-2, 4, -9}, {"50.00", "83.33", "16.67"}},
      {{}, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> ranks;
    for (int64_t h : PercentileHundredths(c.values)) ranks.push_back(FormatHundredths(h));
    EXPECT_EQ(ranks, c.ranks);
  }
}

}  // namespace
}  // namespace refyears::report
