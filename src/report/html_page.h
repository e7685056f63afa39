// index.html: one self-contained page that loads nothing from anywhere (its
// Content-Security-Policy forbids every request; the style, the data and the
// script are inline, the script allowed by its hash).
#pragma once

#include <string>

#include "report/report_data.h"

namespace refyears::report {

std::string HtmlPage(const ReportData& data);

// The page script's Content-Security-Policy source ('sha256-...').
std::string ScriptHashSource();

// The peak rule in words, as the page states it.
extern const char kPeakRule[];

}  // namespace refyears::report
