// What the report knows once the tables are read: the series with its range,
// percentiles and peaks, the leading works of the years in range, and the
// Multi-RPYS rows. Every file of the report is written from it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "report/multi_rpys.h"
#include "report/page_works.h"
#include "report/peaks.h"
#include "report/series.h"

namespace refyears::report {

struct TopWork {
  std::string label;
  uint64_t ncr = 0;
  bool placeholders = false;  // the year's texts that name no work, listed after the ranked works
};

struct ReportData {
  uint64_t papers = 0;
  uint64_t cited_rows = 0;    // rows of cr
  uint64_t without_year = 0;  // rows of cr without a cited year
  uint64_t works = 0;         // cited works of the years in range
  std::string match_mode;     // "none", "exact" or "variants"
  int top = 5;

  std::vector<YearRow> series;
  int first = 0, last = -1;  // the range, both included; empty when last < first
  // Per row of the series; none outside the range (and, for the deviation,
  // for a year without one).
  std::vector<std::optional<int64_t>> count_percentile, deviation_percentile;
  Fences fences;
  std::vector<LocalMaximum> maxima;
  std::map<int, std::vector<TopWork>> top_works;  // the years in range, at most `top` each
  std::vector<MultiRow> multi;

  // What the page names and shows beyond the files.
  std::string title;     // --title, or the name of the analysis folder
  std::string run_date;  // "2024-10-17": when the run wrote its tables, "" when unknown
  // The cited years from this one on can only have been cited by few papers
  // yet (the two years before the newest citing year, and later); the page
  // can leave them out. The local maxima of the range without them.
  int latest_from = 0;
  PeakRule peak_rule;  // the rule the maxima were found by
  std::vector<LocalMaximum> maxima_without_latest;
  PageWorks page;

  uint64_t RangeNcr() const;
  size_t RangeYears() const;
  // The local maximum of series row k, if it is one.
  const LocalMaximum* MaximumAt(size_t k) const;
};

}  // namespace refyears::report
