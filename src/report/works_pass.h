// The cited works of the years in range, written to cited_works.csv and
// work_members.csv one cited year at a time. When the texts of the range fit
// the memory budget, one pass over cr gathers them all; otherwise that pass
// sorts them into temporary files of a few years each (in the report folder,
// removed at once), which are grouped one after the other.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "match/work_matcher.h"
#include "report/report_data.h"
#include "report/tables.h"

namespace refyears::report {

struct WorksPassInput {
  std::string cr_path;
  std::string out_dir;
  match::Mode mode = match::Mode::kVariants;
  const match::Decisions* decisions = nullptr;
  const CitingYears* citing = nullptr;
  const CitedCounts* counts = nullptr;
  uint64_t budget_bytes = 128ull << 20;  // estimated memory of one group of years
};

// Fills data->top_works and data->works.
bool WriteWorks(const WorksPassInput& input, ReportData* data, std::string* error);

}  // namespace refyears::report
