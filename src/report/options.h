// The command line of refyears-report.
#pragma once

#include <optional>
#include <string>

#include "match/work_matcher.h"

namespace refyears::report {

struct Options {
  std::optional<int> from;  // first year of the range; default: the first year of median
  std::optional<int> to;    // last year of the range; default: the last year of median
  int top = 5;              // works shown per year
  std::string out = "report";
  match::Mode match = match::Mode::kVariants;
  std::string merges;        // file of user decisions, "" for none
  bool young_peaks = false;  // cited years near the newest citing year may be peaks
  std::string title;         // the page's name of the data set; "" for the folder's name
};

enum class ParseOutcome { kRun, kHelp, kVersion, kUsageError };

struct ParseResult {
  ParseOutcome outcome = ParseOutcome::kRun;
  Options options;
  std::string error;  // for kUsageError: what was wrong
};

ParseResult ParseOptions(int argc, char** argv);

extern const char kUsage[];
extern const char kVersion[];

}  // namespace refyears::report
