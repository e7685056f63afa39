// The data the page's script draws from, as one JSON text embedded in the
// page (a data block, which the browser never runs): the year series, the
// peaks with and without the latest years, the leading works of each year,
// the works table with every column of cited_works.csv, each listed work's
// citations per citing year, citing papers and joined texts.
#pragma once

#include <string>

#include "report/report_data.h"

namespace refyears::report {

std::string PageJson(const ReportData& data);

// `text` as a JSON string that is safe inside a <script> element: valid
// UTF-8, and <, >, & and the line separators escaped.
void AppendJsonString(std::string& out, std::string_view text);

}  // namespace refyears::report
