// The command line of refyears-fetch:
//   refyears-fetch openalex (--filter F | --search TEXT | --ids FILE) [-o DIR] ...
#pragma once

#include <string>

namespace refyears::fetch {

struct Options {
  // What the citing works are: an OpenAlex filter and a search text (either
  // or both), or a file of DOIs and OpenAlex IDs.
  std::string filter;
  std::string search;
  std::string ids_file;
  std::string output = "openalex";
  std::string mailto;  // --mailto, else OPENALEX_MAILTO
  std::string base_url = "https://api.openalex.org";
  double timeout_seconds = 120;   // one call, from connecting to the last byte
  int tries = 6;                  // of one call, before the fetch stops
  double max_wait_seconds = 600;  // the longest Retry-After waited for
  double retry_wait_scale = 1;    // every wait multiplied by this (short waits in tests)
  bool plan = false;              // only say what the fetch would cost
};

enum class ParseOutcome { kRun, kHelp, kVersion, kUsageError };

// Parses argv; on a usage error `message` says what is wrong. `mailto_env`
// is the value of OPENALEX_MAILTO (nullptr when unset).
ParseOutcome ParseOptions(int argc, char** argv, const char* mailto_env, Options& options,
                          std::string& message);

extern const char kUsage[];
extern const char kVersion[];

}  // namespace refyears::fetch
