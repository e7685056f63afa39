// index.html: one self-contained page that loads nothing from anywhere (its
// Content-Security-Policy forbids every request; the style and the one small
// script are inline, the script allowed by its hash).
#pragma once

#include <string>

#include "report/report_data.h"

namespace refyears::report {

std::string HtmlPage(const ReportData& data);

// The script that shows a year's details on hover or focus, and its
// Content-Security-Policy source ('sha256-...').
extern const char kPageScript[];
std::string ScriptHashSource();

// The peak rule in words, as the page states it.
extern const char kPeakRule[];

}  // namespace refyears::report
