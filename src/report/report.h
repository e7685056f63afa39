// refyears-report from start to end: reads the tables of a run in the
// current folder and writes the report folder.
#pragma once

#include <ostream>

#include "report/options.h"

namespace refyears::report {

// Returns the exit code: 0 success, 1 failure (message on `err`).
int RunReport(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace refyears::report
