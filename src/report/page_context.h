// What the page and the figures add to the year analysis: the works the page
// lists (gathered by the pass, with their papers' titles from ti), the name
// and date of the data set, the papers of each citing year, and the peaks of
// the range once the latest cited years are left out.
#pragma once

#include <string>

#include "report/options.h"
#include "report/report_data.h"

namespace refyears::report {

// Needs the series, range and peaks of `data` set; finishes `page`.
bool AddPageContext(const Options& options, const CitingYears& citing, PageGatherer& page,
                    ReportData* data, std::string* error);

// "2024-10-17" from the date a dBASE table's header holds (the day its
// writer last changed it); "" when the file cannot be read or holds no date.
std::string TableDate(const std::string& path);

// The name the page gives the data set: `title`, else the last part of the
// folder `cwd`.
std::string DataSetName(const std::string& title, const std::string& cwd);

}  // namespace refyears::report
