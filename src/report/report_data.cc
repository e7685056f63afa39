/*
 * Answers questions about the range by scanning the vectors anew on each call.
 */
#include "report/report_data.h"

namespace refyears::report {

uint64_t ReportData::RangeNcr() const {
  uint64_t n = 0;
  for (const YearRow& row : series) {
    if (row.in_range) n += row.ncr;
  }
  return n;
}

size_t ReportData::RangeYears() const {
  size_t n = 0;
  for (const YearRow& row : series) n += row.in_range ? 1 : 0;
  return n;
}

// The pointer leads into maxima and holds only while that vector is unchanged.
const LocalMaximum* ReportData::MaximumAt(size_t k) const {
  for (const LocalMaximum& m : maxima) {
    if (m.index == k) return &m;
  }
  return nullptr;
}

}  // namespace refyears::report
