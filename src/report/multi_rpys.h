// Multi-RPYS: the spectrogram of each citing year's papers alone, on the axis
// of the whole series (zeros beyond its end), with the deviations ranked
// within each citing year.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "report/series.h"

namespace refyears::report {

struct MultiCell {
  int rpy = 0;
  uint64_t ncr = 0;
  std::optional<int64_t> deviation;
  // Rank of the deviation among the cells of the row that have one, 1 for the
  // largest; equal deviations share the mean of their ranks (in halves).
  std::optional<int64_t> rank_halves;
  double heat = 0;  // 0 (lowest rank) .. 1 (highest); only with a rank
  // False for a cited year whose five-year window reaches into the citing
  // year or the two years before it (rpy + 2 >= py - 2): the papers of the
  // citing year have had little or no time to cite those years, so every
  // such deviation is raised by the missing citations of the window's end,
  // says nothing of the field, and takes no rank.
  bool complete = true;
};

struct MultiRow {
  int py = 0;
  uint64_t ncr = 0;              // references of the row within the range
  uint64_t papers = 0;           // papers of the citing year (set from ti)
  std::vector<MultiCell> cells;  // the years of the range
};

// Rows of citing years with fewer papers than this are greyed in the heat map.
constexpr uint64_t kMultiMinPapers = 5;
// The citing year's latest years that a complete window leaves out.
constexpr int kCitingLagYears = 2;

// One row per citing year, ascending; cells for the years of the series in range.
std::vector<MultiRow> BuildMultiRpys(const std::vector<YearRow>& series,
                                     const std::map<int, std::map<int, uint64_t>>& by_citing);

}  // namespace refyears::report
