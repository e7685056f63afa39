/*
 * Turns the command line into an Options value and resolves folder inputs to the files inside
 * them. ParseOptions fills the struct and tells by its return value how to go on. ExpandFolders
 * works on the same struct afterwards, since it rewrites the inputs that ParseOptions collected.
 * Neither prints; what went wrong is handed back in `message`.
 */
#include "convert/options.h"

#include <getopt.h>

#include <filesystem>

#include "base/text_util.h"

namespace refyears::convert {

// The default name scopus.ris repeats Options::output, and the option list repeats kLong and the
// short option string in ParseOptions, so they have to change together.
const char kUsage[] =
    "Usage: refyears-convert [-o FILE] [--force] [--cited FILE]... INPUT...\n"
    "Converts Scopus CSV, Scopus RIS (classic or current), Web of Science\n"
    "(plain text, tab-delimited, .ciw, BibTeX), Scopus BibTeX, OpenAlex and\n"
    "Crossref works (JSON, JSON Lines, plain or gzip) into one classic Scopus\n"
    "RIS file that refyears reads. Several inputs are merged; a paper given\n"
    "twice is written once. The format of each input is told from its content;\n"
    "an input may be compressed with gzip, and may be a pipe (/dev/stdin).\n"
    "OpenAlex references are IDs only: their years come from the cited works'\n"
    "records, given with --cited. A folder INPUT stands for its works.jsonl\n"
    "and cited.jsonl (as refyears-fetch writes them).\n"
    "\n"
    "  -o, --output FILE  write FILE instead of scopus.ris in the current folder\n"
    "  -c, --cited FILE   the records of the cited works (OpenAlex or Crossref);\n"
    "                     may be given more than once\n"
    "  -f, --force        replace the output file if it exists\n"
    "  -h, --help         show this help and exit\n"
    "  -V, --version      show the version and exit\n"
    "\n"
    "Every change the conversion had to make is listed in convert-log.csv\n"
    "beside the output. Exit status: 0 success, 1 failure, 2 usage error.\n"
    "Typical use: refyears-convert export.csv && refyears\n";

const char kVersion[] = "refyears-convert 1.0.0\n";

// The first help, version or error ends the scan, so `options` may be only partly filled unless
// the outcome is kRun. A repeated -o keeps the last name, while each -c adds one.
ParseOutcome ParseOptions(int argc, char** argv, Options& options, std::string& message) {
  static const option kLong[] = {
      {"output", required_argument, nullptr, 'o'}, {"force", no_argument, nullptr, 'f'},
      {"cited", required_argument, nullptr, 'c'},  {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'V'},      {nullptr, 0, nullptr, 0}};
  // getopt keeps its position in a global; the reset makes a second call start at the first
  // argument again. With opterr at 0 it prints no messages of its own.
  optind = 1;
  opterr = 0;
  while (true) {
    // The leading colon makes a missing argument come back as ':' rather than '?', which keeps it
    // apart from the unknown options in the default case.
    int c = getopt_long(argc, argv, ":o:c:fhV", kLong, nullptr);
    if (c == -1) break;
    switch (c) {
      case 'o':
        options.output = optarg;
        if (options.output.empty()) {
          message = "the output file name is empty";
          return ParseOutcome::kUsageError;
        }
        // The log is written beside the output under its fixed name, and
        // would take the output's place.
        if (options.output == "convert-log.csv" || EndsWith(options.output, "/convert-log.csv")) {
          message =
              "the output cannot be named convert-log.csv: the log of changes takes that "
              "name beside the output";
          return ParseOutcome::kUsageError;
        }
        break;
      case 'c':
        options.cited.emplace_back(optarg);
        break;
      case 'f':
        options.force = true;
        break;
      case 'h':
        return ParseOutcome::kHelp;
      case 'V':
        return ParseOutcome::kVersion;
      case ':':
        // Only the last argument can lack its value: for "a.csv -o" optind is now 3 and argv[2] is
        // "-o".
        message = std::string("option ") + argv[optind - 1] + " needs a file name";
        return ParseOutcome::kUsageError;
      default:
        // optopt is the letter of an unknown short option but 0 for an unknown long one, whose
        // text is then taken from argv.
        message = optopt != 0 ? std::string("unknown option -") + static_cast<char>(optopt)
                              : std::string("unknown option ") + argv[optind - 1];
        return ParseOutcome::kUsageError;
    }
  }
  // getopt_long has moved the operands behind the options by now, so "a.csv -f b.csv" gives both
  // files.
  for (int i = optind; i < argc; ++i) options.inputs.emplace_back(argv[i]);
  if (options.inputs.empty()) {
    message = "no input file given";
    return ParseOutcome::kUsageError;
  }
  return ParseOutcome::kRun;
}

}  // namespace refyears::convert

namespace refyears::convert {

namespace {

// `folder`/`name`, or `folder`/`name`.gz; "" when neither is there.
std::string FolderFile(const std::string& folder, const std::string& name) {
  for (const std::string& candidate : {name, name + ".gz"}) {
    std::string path = (std::filesystem::path(folder) / candidate).string();
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error)) return path;
  }
  return "";
}

}  // namespace

bool ExpandFolders(Options& options, std::string& message) {
  for (std::string& input : options.inputs) {
    std::error_code error;
    // With an error_code nothing is thrown: a missing path counts as no folder and stays in the
    // list unchanged.
    if (!std::filesystem::is_directory(input, error)) continue;
    std::string works = FolderFile(input, "works.jsonl");
    if (works.empty()) {
      message = input +
                ": a folder without works.jsonl (the citing works that refyears-fetch "
                "writes)";
      return false;
    }
    std::string cited = FolderFile(input, "cited.jsonl");
    if (!cited.empty()) options.cited.push_back(cited);
    // Replaced last, because the lookups and the message above need the folder's own path.
    input = works;
  }
  return true;
}

}  // namespace refyears::convert
