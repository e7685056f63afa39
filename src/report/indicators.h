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

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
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

// The indicators of the works of one year, one work after the other, so that
// a year of a million works needs no entry, nor strings, of each at once.
class YearIndicators {
 public:
  YearIndicators(const YearWorks& year, CitingSpan span);
  // The indicators of work `w`; the works are asked for in their order, each
  // once. The placeholders' entry is left empty.
  void Of(size_t w, WorkIndicators* out);

 private:
  const YearWorks& year_;
  size_t works_ = 0;  // the ranked works
  int first_ = 0, last_ = -1;
  std::vector<uint64_t> row_sum_, column_sum_;
  uint64_t total_ = 0;
  uint32_t pyears_of_year_ = 0;
  std::vector<std::array<uint32_t, 3>> border_;  // per citing year: top 50, 25, 10 %
  std::vector<uint32_t> n_pyears_;               // per work
  std::vector<uint32_t> cells_;                  // of the work asked for
  size_t next_ = 0;                              // into the year's by_citing_year
  size_t tie_start_ = 0, tie_end_ = 0;           // works cited as often as the last asked for
};

// One entry per work of `year`, in its work order; the placeholders' entry
// stays empty.
std::vector<WorkIndicators> ComputeIndicators(const YearWorks& year, CitingSpan span);

// The types a sequence has, with `cited[i]` telling whether the work is
// cited at all in the i-th considered year.
std::string SequenceType(const std::string& sequence, const std::vector<bool>& cited);
// The same appended to *out, given in how many considered years the work is cited.
void AppendSequenceType(std::string* out, std::string_view sequence, size_t cited_years);

}  // namespace refyears::report
