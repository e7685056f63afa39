// What refyears says on standard error when a run has ended: how many papers
// and cited references it read, the years of the series and of the range, and
// the next step; or, when there was no export to read, where it looked.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "run/year_range_dialogue.h"

namespace refyears {

struct YearSpan {
  int64_t first = 0;
  int64_t last = 0;
};

// The figures of a run, read back from the tables it left.
struct RunFigures {
  uint64_t papers = 0;                  // rows of ti
  uint64_t references = 0;              // rows of cr
  uint64_t with_year = 0;               // the sum of the counts of rpys
  std::optional<YearSpan> series;       // the first and last year of rpys
  uint64_t range_years = 0;             // rows of median
  std::optional<YearSpan> range_found;  // the first and last year of median
};

// Reads ti.dbf, cr.dbf (their headers only), rpys.dbf and median.dbf of the
// current folder without changing them; none when a table cannot be read.
std::optional<RunFigures> ReadRunFigures();

// The summary lines, each ending in a line end.
std::string RunSummary(const RunFigures& figures, const YearRange& asked);

// True when the current folder has no scopus.ris (nor a link to one).
bool ExportMissing();
std::string MissingExportMessage(const std::string& folder);

}  // namespace refyears
