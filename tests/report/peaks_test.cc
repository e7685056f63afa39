// The peak rule: local maxima of the deviation above the inner fence of the
// non-negative deviations of the years that can have a peak, with support.
#include "report/peaks.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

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

// What a default run over a wide range shows: most years uncited, a few
// cited once or twice, and a peak that rests on many references. The uncited
// years take no part in the fence, a deviation of one or two references is no
// peak, nor a year cited by fewer than three papers, nor, by default, a year
// within two years of the newest citing year.
TEST(Peaks, SupportAndTheYearsThatCanHaveAPeak) {
  // 2000 .. 2059: zeros, with small bumps, one real peak at 2030 and a young one at 2057.
  std::vector<uint64_t> counts(60, 0);
  counts[10] = 1;  // 2010: +1 on one reference
  counts[15] = 2;  // 2015: +2
  counts[20] = 8;  // 2020: +8, above the fence, but from one paper only (below)
  counts[25] = 1;
  counts[26] = 1;
  counts[30] = 40;  // 2030: the peak
  counts[31] = 1;
  counts[40] = 1;
  counts[57] = 30;  // 2057: young, the newest citing year being 2059
  const auto series = Series(counts);
  std::map<int, uint64_t> papers;
  for (int y = 2000; y < 2060; ++y) papers[y] = counts[y - 2000] == 0 ? 0 : 5;
  papers[2020] = 1;

  PeakRule rule;
  rule.newest_citing_year = 2059;
  rule.citing_papers = &papers;
  const struct {
    const char* what;
    bool young_years;
    std::vector<int> peaks;
  } cases[] = {
      {"by default", false, {2030}},
      {"with the young years let in", true, {2030, 2057}},
  };
  for (const auto& c : cases) {
    rule.young_years = c.young_years;
    const Fences fences = FencesOf(series, rule);
    ASSERT_TRUE(fences.defined) << c.what;
    // Over all sixty years the quartiles would be 0; over the cited ones they are not.
    EXPECT_GT(fences.q3, 0) << c.what;
    std::vector<int> peaks;
    size_t strongest = 0;
    for (const LocalMaximum& m : FindLocalMaxima(series, fences, rule)) {
      if (!m.peak) {
        EXPECT_EQ(m.strength_rank, 0u);
        continue;
      }
      peaks.push_back(series[m.index].year);
      if (m.strength_rank == 1) strongest = m.index;
    }
    EXPECT_EQ(peaks, c.peaks) << c.what;
    EXPECT_EQ(series[strongest].year, 2030) << c.what;
  }
  // Without the counts of citing papers, 2020 is a peak on its references alone.
  rule.citing_papers = nullptr;
  rule.young_years = false;
  std::vector<int> peaks;
  for (const LocalMaximum& m : FindLocalMaxima(series, FencesOf(series, rule), rule)) {
    if (m.peak) peaks.push_back(series[m.index].year);
  }
  EXPECT_EQ(peaks, (std::vector<int>{2020, 2030})) << "papers unknown";
}

}  // namespace
}  // namespace refyears::report
