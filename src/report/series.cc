/*
 * Lays the counts of cited years out on an unbroken axis of years, takes each count's distance
 * from the median of its surroundings, and turns values into percentile ranks, all in integers.
 * BuildSeries leaves the deviations empty for SetDeviations, which goes by row position and so
 * needs rows that follow each other year by year.
 */
#include "report/series.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <numeric>

namespace refyears::report {

std::vector<YearRow> BuildSeries(const std::map<int, uint64_t>& counts) {
  std::vector<YearRow> series;
  if (counts.empty()) return series;
  const int first = counts.begin()->first / 100 * 100;
  const int last = counts.rbegin()->first;
  series.reserve(static_cast<size_t>(last - first + 1));
  for (int year = first; year <= last; ++year) {
    const auto it = counts.find(year);
    series.push_back({year, it == counts.end() ? 0 : it->second, std::nullopt, false});
  }
  return series;
}

std::vector<std::optional<int64_t>> Deviations(const std::vector<uint64_t>& counts) {
  const size_t n = counts.size();
  std::vector<std::optional<int64_t>> result(n);
  auto count = [&](size_t j) { return j < n ? counts[j] : uint64_t{0}; };
  for (size_t k = 2; k < n; ++k) {
    // Counts 3, 1, 10, 2 give the third year the window 3, 1, 10, 2, 0; its middle value 2 leaves
    // a deviation of 8.
    std::array<uint64_t, 5> window = {count(k - 2), count(k - 1), count(k), count(k + 1),
                                      count(k + 2)};
    std::sort(window.begin(), window.end());
    // Both are made signed first, or a count below its median would wrap round.
    result[k] = static_cast<int64_t>(counts[k]) - static_cast<int64_t>(window[2]);
  }
  return result;
}

void SetDeviations(std::vector<YearRow>& series) {
  std::vector<uint64_t> counts;
  counts.reserve(series.size());
  for (const YearRow& row : series) counts.push_back(row.ncr);
  const auto deviations = Deviations(counts);
  for (size_t k = 0; k < series.size(); ++k) series[k].deviation = deviations[k];
}

std::vector<int64_t> PercentileHundredths(const std::vector<int64_t>& values) {
  const int64_t v = static_cast<int64_t>(values.size());
  std::vector<size_t> order(values.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return values[a] > values[b]; });
  std::vector<int64_t> result(values.size());
  for (int64_t rank = 1; rank <= v; ++rank) {
    // (100 (V - N) + 50) / V in hundredths, rounded half up: exact in integers.
    const int64_t numerator = (100 * (v - rank) + 50) * 100;
    // For four values, rank 1 has the numerator 35000, and 70004 / 8 gives 8750, that is 87.50.
    result[order[rank - 1]] = (2 * numerator + v) / (2 * v);
  }
  return result;
}

std::string FormatHundredths(int64_t hundredths) {
  char text[32];
  // The sign is kept apart because -50 / 100 is 0 and would lose it: -50 gives "-0.50".
  const char* sign = hundredths < 0 ? "-" : "";
  const int64_t magnitude = hundredths < 0 ? -hundredths : hundredths;
  std::snprintf(text, sizeof text, "%s%lld.%02lld", sign, static_cast<long long>(magnitude / 100),
                static_cast<long long>(magnitude % 100));
  return text;
}

}  // namespace refyears::report
