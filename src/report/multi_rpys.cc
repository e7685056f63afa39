/*
 * Builds the Multi-RPYS table, one row per citing year. Each row's counts are laid along the
 * series, turned into deviations, cut to the range and ranked. Ranks and heat compare cells within
 * their row alone.
 */
#include "report/multi_rpys.h"

#include <algorithm>
#include <numeric>

namespace refyears::report {

std::vector<MultiRow> BuildMultiRpys(const std::vector<YearRow>& series,
                                     const std::map<int, std::map<int, uint64_t>>& by_citing) {
  std::vector<MultiRow> rows;
  if (series.empty()) return rows;
  const int first = series.front().year;
  for (const auto& [py, cited] : by_citing) {
    std::vector<uint64_t> counts(series.size(), 0);
    for (const auto& [rpy, n] : cited) {
      // Indexing by distance from the first year needs a series without gaps.
      if (rpy >= first && rpy <= series.back().year) counts[rpy - first] = n;
    }
    // Taken over the whole series before the cut, so windows at the range's edges keep their outer
    // years.
    const auto deviations = Deviations(counts);
    MultiRow row;
    row.py = py;
    for (size_t k = 0; k < series.size(); ++k) {
      if (!series[k].in_range) continue;
      row.ncr += counts[k];
      // With a lag of 2, citing year 2000 has complete cells up to 1995, whose window ends in
      // 1997.
      const bool complete = series[k].year + 2 < py - kCitingLagYears;
      row.cells.push_back({series[k].year, counts[k], deviations[k], std::nullopt, 0, complete});
    }
    // Ranks: sort the complete cells with a deviation, largest first; ties
    // share the mean rank.
    std::vector<size_t> ranked;
    for (size_t i = 0; i < row.cells.size(); ++i) {
      if (row.cells[i].deviation && row.cells[i].complete) ranked.push_back(i);
    }
    std::stable_sort(ranked.begin(), ranked.end(), [&](size_t a, size_t b) {
      return *row.cells[a].deviation > *row.cells[b].deviation;
    });
    const int64_t v = static_cast<int64_t>(ranked.size());
    for (size_t i = 0; i < ranked.size();) {
      size_t j = i;
      while (j < ranked.size() &&
             *row.cells[ranked[j]].deviation == *row.cells[ranked[i]].deviation) {
        ++j;
      }
      const int64_t halves = static_cast<int64_t>(i + 1 + j);  // 2 x mean of ranks i+1 .. j
      // Ranks 2 and 3 tied among five give halves 5 and heat 0.625; a lone cell would divide by
      // zero, so it gets 1.
      const double heat = v > 1 ? 1.0 - (static_cast<double>(halves) / 2 - 1) / (v - 1) : 1.0;
      for (size_t k = i; k < j; ++k) {
        row.cells[ranked[k]].rank_halves = halves;
        row.cells[ranked[k]].heat = heat;
      }
      i = j;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace refyears::report
