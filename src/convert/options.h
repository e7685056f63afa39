// The command line of refyears-convert:
//   refyears-convert [-o FILE] [--force] INPUT...
#pragma once

#include <string>
#include <vector>

namespace refyears::convert {

struct Options {
  std::vector<std::string> inputs;
  std::string output = "scopus.ris";
  bool force = false;
};

enum class ParseOutcome { kRun, kHelp, kVersion, kUsageError };

// Parses argv; on a usage error `message` says what is wrong.
ParseOutcome ParseOptions(int argc, char** argv, Options& options, std::string& message);

extern const char kUsage[];
extern const char kVersion[];

}  // namespace refyears::convert
