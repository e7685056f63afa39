// The indicators of the cited works of one cited year, as RPYS studies
// report them: the share of the citing years, the cumulative percentages of
// the work within its year, the top-percentage counts and the citation
// sequence with its type.
//
// Every indicator is computed over the citing years that can cite the works:
// from the cited year (or the first citing year of the data, when later) to
// the last citing year of the data. The table behind them holds, per work and
// citing year, the references of that year's papers to the work.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "report/works.h"

namespace refyears::report {

// The citing years of the data: those of the references with a year.
struct CitingSpan {
  int first = 0, last = -1;  // empty when last < first
};

struct WorkIndicators {
  uint32_t n_pyears = 0;        // considered citing years that cite the work
  uint32_t pyears_of_year = 0;  // considered citing years that cite any work of the year
  uint32_t works_at_most = 0;   // works of the year cited at most as often (itself included)
  uint32_t works_below = 0;     // works of the year cited less often
  uint32_t works_of_year = 0;
  uint32_t n_top50 = 0, n_top25 = 0, n_top10 = 0;
  std::string sequence;  // '+', '-' or '0' per considered citing year, oldest first
  std::string type;      // the sequence's types joined by " + ", or ""
};

// One entry per work of `year`, in its work order; the placeholders' entry
// stays empty.
std::vector<WorkIndicators> ComputeIndicators(const YearWorks& year, CitingSpan span);

// The types a sequence has, with `cited[i]` telling whether the work is
// cited at all in the i-th considered year.
std::string SequenceType(const std::string& sequence, const std::vector<bool>& cited);

}  // namespace refyears::report
