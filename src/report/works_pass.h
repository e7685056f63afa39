// The one pass over cr that the report needs, and the cited works of the
// years in range, written to cited_works.csv and work_members.csv one cited
// year at a time, with what the page shows of the most cited of them.
//
// The pass counts every row (per cited year, per citing and cited year,
// without a year) and gathers the texts of the range. When the range's
// references fit the memory budget they are held at once; otherwise the pass
// sorts them into temporary files of a few years each (in the report folder,
// removed at once), which are grouped one after the other. The groups are
// planned from the counts the run left in rpys.dbf.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "match/work_matcher.h"
#include "report/page_works.h"
#include "report/report_data.h"
#include "report/tables.h"

namespace refyears::report {

struct WorksPassResult;

struct WorksPassInput {
  std::string cr_path;
  std::string out_dir;
  match::Mode mode = match::Mode::kVariants;
  const match::Decisions* decisions = nullptr;
  const CitingYears* citing = nullptr;
  const std::map<int, uint64_t>* planned_rows = nullptr;  // cited year -> rows, for the plan
  int first = 0, last = -1;                               // the range of cited years
  int top = 5;                                            // works kept per year for the page
  uint64_t budget_bytes = 24ull << 20;                    // estimated memory of one group of years
  PageWorkLimits page_limits;
  // Called once cr is walked, before the works are grouped, with the counts
  // and the papers citing each year set; false (with *error set) ends the pass.
  std::function<bool(const WorksPassResult& counted, std::string* error)> on_counted;
};

struct WorksPassResult {
  CitedCounts counts;                     // of the whole of cr
  std::map<int, uint64_t> citing_papers;  // cited year -> distinct papers citing it
  std::map<int, std::vector<TopWork>> top_works;
  uint64_t works = 0;
  PageGatherer page;  // the works the page may list, to be finished with ti
};

bool WriteWorks(const WorksPassInput& input, WorksPassResult* result, std::string* error);

}  // namespace refyears::report
