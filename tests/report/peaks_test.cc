// The peak rule: local maxima of the deviation above the inner fence of the
// non-negative deviations of the range.
#include "report/peaks.h"

#include <gtest/gtest.h>

namespace refyears::report {
namespace {

TEST(Peaks, QuartilesAreThoseOfRsDefaultType7) {
  const struct {
    std::vector<double> sorted;
    double p, expected;
  } cases[] = {
      {{1, 2, 3, 4}, 0.25, 1.75}, {{1, 2, 3, 4}, 0.75, 3.25},
      {{0, 0, 0, 5}, 0.75, 1.25}, {{7}, 0.25, 7},
      {{2, 10}, 0.5, 6},          {{1, 2, 3, 4, 5}, 0.75, 4},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(QuantileType7(c.sorted, c.p), c.expected);
}

// The series of `counts` from year 2000, all in range, with its deviations.
std::vector<YearRow> Series(const std::vector<uint64_t>& counts) {
  std::vector<YearRow> series;
  for (size_t i = 0; i < counts.size(); ++i) {
    series.push_back({2000 + static_cast<int>(i), counts[i], std::nullopt, true});
  }
  SetDeviations(series);
  return series;
}

struct Found {
  std::vector<int> maxima, peaks, outer, top10;
};

Found Find(const std::vector<YearRow>& series) {
  Found f;
  for (const LocalMaximum& m : FindLocalMaxima(series, FencesOf(series))) {
    const int year = series[m.index].year;
    f.maxima.push_back(year);
    if (m.peak) f.peaks.push_back(year);
    if (m.outer_fence) f.outer.push_back(year);
    if (m.top10) f.top10.push_back(year);
  }
  return f;
}

TEST(Peaks, RuleOnTheEdgesThatMatter) {
  const struct {
    const char* what;
    std::vector<uint64_t> counts;
    std::vector<int> maxima, peaks;
  } cases[] = {
      {"one spike in a flat series", {1, 1, 1, 1, 1, 20, 1, 1, 1, 1, 1}, {2005}, {2005}},
      {"a plateau of two equal maxima is no peak", {1, 1, 1, 1, 10, 10, 1, 1, 1, 1, 1}, {}, {}},
      {"all years zero", {0, 0, 0, 0, 0, 0, 0, 0}, {}, {}},
      {"fewer than five years", {5, 7, 2}, {}, {}},
      // 2002's deviation 2 stands next to 2001, which has none.
      {"next to a year without a deviation", {4, 1, 6, 3, 9, 2, 5}, {2004}, {}},
      {"the last year has no year after it", {1, 1, 1, 1, 1, 1, 30}, {}, {}},
      // Dips give negative deviations; the fence is of the non-negative ones.
      {"negative deviations", {5, 5, 0, 5, 5, 12, 5, 5, 0, 5, 5, 5}, {2005}, {2005}},
  };
  for (const auto& c : cases) {
    const Found f = Find(Series(c.counts));
    EXPECT_EQ(f.maxima, c.maxima) << c.what;
    EXPECT_EQ(f.peaks, c.peaks) << c.what;
  }
}

TEST(Peaks, FencesAndTheTenLargestLocalMaxima) {
  // Deviations 1 .. 12 over a base of zeros: 1 stands next to the second year,
  // which has no deviation, so 2 .. 12 are the eleven local maxima.
  std::vector<uint64_t> counts = {0, 0};
  for (uint64_t d = 1; d <= 12; ++d) counts.insert(counts.end(), {d, 0, 0});
  const auto series = Series(counts);
  const Fences fences = FencesOf(series);
  ASSERT_TRUE(fences.defined);
  const Found f = Find(series);
  ASSERT_EQ(f.maxima.size(), 11u);
  EXPECT_EQ(f.top10.size(), 10u);
  EXPECT_EQ(f.top10.front(), 2008);  // deviation 3: the smallest, 2, is left out
  for (size_t i = 0; i < f.peaks.size(); ++i) {
    EXPECT_GT(*series[f.peaks[i] - 2000].deviation, fences.inner);
  }
  for (int year : f.outer) EXPECT_GT(*series[year - 2000].deviation, fences.outer);
  EXPECT_LE(f.outer.size(), f.peaks.size());
  // Years out of range neither count for the fence nor become maxima.
  auto narrowed = series;
  for (auto& row : narrowed) row.in_range = row.year < 2010;
  EXPECT_EQ(Find(narrowed).maxima, (std::vector<int>{2005, 2008}));
}

}  // namespace
}  // namespace refyears::report
