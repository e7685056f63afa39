// What refyears-report tells on standard output: the summary, the five
// strongest peaks with their leading works, and the path of the page.
#pragma once

#include <string>

#include "report/report_data.h"

namespace refyears::report {

std::string Summary(const ReportData& data, const std::string& page);

}  // namespace refyears::report
