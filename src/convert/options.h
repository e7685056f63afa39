// The command line of refyears-convert:
//   refyears-convert [-o FILE] [--force] [--cited FILE]... INPUT...
// An INPUT that is a folder stands for the citing works (works.jsonl) and
// the cited works' records (cited.jsonl) in it, as refyears-fetch writes them.
#pragma once

#include <string>
#include <vector>

namespace refyears::convert {

struct Options {
  std::vector<std::string> inputs;
  std::vector<std::string> cited;  // the cited works' records (OpenAlex or Crossref)
  std::string output = "scopus.ris";
  bool force = false;
};

enum class ParseOutcome { kRun, kHelp, kVersion, kUsageError };

// Parses argv; on a usage error `message` says what is wrong.
ParseOutcome ParseOptions(int argc, char** argv, Options& options, std::string& message);

// The files of a folder input: works.jsonl and cited.jsonl, each possibly
// gzip-compressed (".gz"). Replaces each folder in `inputs` by its works
// file and adds its cited file to `cited`; false, with `message`, when a
// folder holds no works file.
bool ExpandFolders(Options& options, std::string& message);

extern const char kUsage[];
extern const char kVersion[];

}  // namespace refyears::convert
