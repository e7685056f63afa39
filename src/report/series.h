// The year series of the cited references, the deviation of every year from
// the median of its five-year window, and the percentile ranks of the years in
// the range, by the same rules as the run's rpys and median tables.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace refyears::report {

struct YearRow {
  int year = 0;
  uint64_t ncr = 0;
  std::optional<int64_t> deviation;  // none for the first two years of the series
  bool in_range = false;
};

// Every year from the smallest cited year with its last two digits set to 0
// up to the largest cited year, ascending, 0 for years nobody cites. `counts`
// holds the cited years (above 0) with their counts; empty gives an empty series.
std::vector<YearRow> BuildSeries(const std::map<int, uint64_t>& counts);

// Sets the deviation of every row from the third on: its count minus the
// middle of the counts of the window t-2 .. t+2, counts past the last row
// taken as 0.
void SetDeviations(std::vector<YearRow>& series);

// The five-year median deviations of counts given on one axis of years, as
// SetDeviations computes them (none for the first two).
std::vector<std::optional<int64_t>> Deviations(const std::vector<uint64_t>& counts);

// Percentile ranks of `values` in hundredths: the largest value ranks first,
// equal values in their given order (the earlier year first); the N-th of V
// gets (100 (V - N) + 50) / V, rounded to two decimals with halves up.
std::vector<int64_t> PercentileHundredths(const std::vector<int64_t>& values);

// "87.50" for 8750.
std::string FormatHundredths(int64_t hundredths);

}  // namespace refyears::report
