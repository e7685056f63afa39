// The CSV files of the report (RFC 4180: CR LF line ends, UTF-8, a header row).
#pragma once

#include <string>

#include "report/indicators.h"
#include "report/report_data.h"
#include "report/works.h"

namespace refyears::report {

// year,ncr,median5,deviation,in_range,count_percentile,deviation_percentile,peak
std::string SeriesCsv(const ReportData& data);
// "Year","NCR","Median-5","AVG": the layout of CRExplorer's graph export, for
// the years of the range. Median-5 is the deviation from the five-year
// median, AVG the deviation from the five-year mean.
std::string GraphCsv(const ReportData& data);
// year,ncr,deviation,peak,outer_fence,top10,top_work,top_work_ncr
std::string PeaksCsv(const ReportData& data);
// py,rpy,ncr,deviation,rank
std::string MultiRpysCsv(const ReportData& data);

extern const char kCitedWorksHeader[];   // work,rpy,n_cr,...,label (the indicators between)
extern const char kWorkMembersHeader[];  // work,text,ncr,rule
// The rows of one year's works for the two files; `span` is the citing years
// of the data, over which the indicators are computed. `row_ends`, when
// given, receives where each work's row ends in `out`.
void AppendCitedWorksRows(std::string& out, const YearWorks& works, uint64_t year_ncr,
                          uint64_t all_ncr, CitingSpan span,
                          std::vector<size_t>* row_ends = nullptr);
void AppendWorkMembersRows(std::string& out, const YearWorks& works);

// "3", "3.5": a rank given in halves.
std::string FormatHalves(int64_t halves);

}  // namespace refyears::report
