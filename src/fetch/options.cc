/*
 * Turns the command line into an Options and a ParseOutcome, and holds the usage and version
 * texts. ParseOptions works in two passes: getopt_long first stores each option, its numbers
 * checked by ParseNonNegative and ParseCount, then the source name and the way the options combine
 * are checked. The first error ends the parse with a message, and Options may by then be partly
 * filled, so its values count only when the outcome is kRun.
 */
#include "fetch/options.h"

#include <getopt.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace refyears::fetch {

// The defaults named in this text are written by hand; they have to change together with the
// initial values in Options and the limits checked in ParseOptions.
const char kUsage[] =
    "Usage: refyears-fetch openalex (--filter FILTER | --search TEXT | --ids FILE)\n"
    "                      [-o DIR] [--mailto ADDRESS] [options]\n"
    "Fetches citing works from OpenAlex, then the records of every work they\n"
    "cite, into DIR/works.jsonl and DIR/cited.jsonl (JSON Lines) for\n"
    "refyears-convert. An interrupted fetch goes on where it stopped when the\n"
    "same command is run again.\n"
    "\n"
    "  --filter FILTER     an OpenAlex works filter, such as\n"
    "                      'title_and_abstract.search:bibliometrics,publication_year:1990-2024'\n"
    "  --search TEXT       an OpenAlex full-text search (may go with --filter)\n"
    "  --ids FILE          the citing works as DOIs or OpenAlex IDs, one a line\n"
    "  -o, --output DIR    the folder of the fetch (default: openalex)\n"
    "  --mailto ADDRESS    sent with every call (default: $OPENALEX_MAILTO)\n"
    "  --base-url URL      the API (default: https://api.openalex.org)\n"
    "  --timeout SECONDS   the longest one call may take (default: 120)\n"
    "  --tries N           tries of one call before the fetch stops (default: 6)\n"
    "  --max-wait SECONDS  the longest Retry-After waited for (default: 600)\n"
    "  --retry-wait-scale X  multiply every wait by X (default: 1)\n"
    "  --plan              say how many calls the fetch would make (one call), and stop\n"
    "  -h, --help          show this help and exit\n"
    "  -V, --version       show the version and exit\n"
    "\n"
    "The API key is taken from $OPENALEX_API_KEY and never written anywhere.\n"
    "Exit status: 0 the fetch is complete, 1 it failed or stopped (run the same\n"
    "command again to go on), 2 usage error.\n"
    "Typical use: refyears-fetch openalex --filter '...' -o topic && refyears-convert topic\n";

// REFYEARS_VERSION has to be defined as a string literal, since it is joined to its neighbours at
// compile time.
const char kVersion[] = "refyears-fetch " REFYEARS_VERSION "\n";

namespace {

// Values start at 256, above every character code, so an option with only a long name can't be
// taken for 'o', 'h', 'V', ':' or '?' in the switch.
enum LongOnly {
  kFilter = 256,
  kSearch,
  kIds,
  kMailto,
  kBaseUrl,
  kTimeout,
  kTries,
  kMaxWait,
  kRetryWaitScale,
  kPlan
};

// A number of seconds or a factor: finite, not negative.
bool ParseNonNegative(const char* text, double& value) {
  char* end = nullptr;
  // strtod sets errno on a range error but doesn't clear it on success, so an older error would
  // otherwise reject a good number.
  errno = 0;
  const double parsed = std::strtod(text, &end);
  // The whole text must be a number: an empty text stops at its start, "10s" leaves a rest, 1e999
  // sets errno, and "inf" and "nan" parse but aren't finite. The caller's value stays as it was on
  // failure.
  if (end == text || *end != '\0' || errno != 0 || !std::isfinite(parsed) || parsed < 0) {
    return false;
  }
  value = parsed;
  return true;
}

// Accepts a decimal whole number from 1 to 100. The range is checked while the number is still a
// long, so the cast to int can't cut it: "6" gives 6, while "0", "101" and "5x" fail and leave
// value alone.
bool ParseCount(const char* text, int& value) {
  char* end = nullptr;
  errno = 0;
  const long parsed = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || errno != 0 || parsed < 1 || parsed > 100) return false;
  value = static_cast<int>(parsed);
  return true;
}

}  // namespace

// An option given twice keeps its last value. Help and version return as soon as they are met, so
// they work without a source or a query, but an error earlier on the line still comes first.
ParseOutcome ParseOptions(int argc, char** argv, const char* mailto_env, Options& options,
                          std::string& message) {
  static const option kLong[] = {{"filter", required_argument, nullptr, kFilter},
                                 {"search", required_argument, nullptr, kSearch},
                                 {"ids", required_argument, nullptr, kIds},
                                 {"output", required_argument, nullptr, 'o'},
                                 {"mailto", required_argument, nullptr, kMailto},
                                 {"base-url", required_argument, nullptr, kBaseUrl},
                                 {"timeout", required_argument, nullptr, kTimeout},
                                 {"tries", required_argument, nullptr, kTries},
                                 {"max-wait", required_argument, nullptr, kMaxWait},
                                 {"retry-wait-scale", required_argument, nullptr, kRetryWaitScale},
                                 {"plan", no_argument, nullptr, kPlan},
                                 {"help", no_argument, nullptr, 'h'},
                                 {"version", no_argument, nullptr, 'V'},
                                 {nullptr, 0, nullptr, 0}};
  // Set before the options are read, so that --mailto replaces it.
  if (mailto_env != nullptr) options.mailto = mailto_env;
  // getopt keeps its position in globals: optind goes back to the first argument, and opterr at 0
  // stops it printing its own errors, which are returned in message instead.
  optind = 1;
  opterr = 0;
  while (true) {
    // The leading ':' makes a missing value come back as ':' and not as '?', which gives it a
    // message of its own. GNU getopt_long also moves plain arguments behind the options, so the
    // source name may stand before them.
    const int c = getopt_long(argc, argv, ":o:hV", kLong, nullptr);
    if (c == -1) break;
    switch (c) {
      case kFilter:
        options.filter = optarg;
        break;
      case kSearch:
        options.search = optarg;
        break;
      case kIds:
        options.ids_file = optarg;
        break;
      case 'o':
        options.output = optarg;
        break;
      case kMailto:
        options.mailto = optarg;
        break;
      case kBaseUrl:
        options.base_url = optarg;
        break;
      case kTimeout:
        // Zero passes ParseNonNegative, as --max-wait and --retry-wait-scale allow it, and so has
        // to be refused here.
        if (!ParseNonNegative(optarg, options.timeout_seconds) || options.timeout_seconds == 0) {
          message =
              std::string("--timeout needs a number of seconds above 0, not '") + optarg + "'";
          return ParseOutcome::kUsageError;
        }
        break;
      case kTries:
        if (!ParseCount(optarg, options.tries)) {
          message = std::string("--tries needs a whole number from 1 to 100, not '") + optarg + "'";
          return ParseOutcome::kUsageError;
        }
        break;
      case kMaxWait:
        if (!ParseNonNegative(optarg, options.max_wait_seconds)) {
          message = std::string("--max-wait needs a number of seconds, not '") + optarg + "'";
          return ParseOutcome::kUsageError;
        }
        break;
      case kRetryWaitScale:
        if (!ParseNonNegative(optarg, options.retry_wait_scale)) {
          message =
              std::string("--retry-wait-scale needs a factor of 0 or more, not '") + optarg + "'";
          return ParseOutcome::kUsageError;
        }
        break;
      case kPlan:
        options.plan = true;
        break;
      case 'h':
        return ParseOutcome::kHelp;
      case 'V':
        return ParseOutcome::kVersion;
      case ':':
        message = "option " + std::string(argv[optind - 1]) + " needs a value";
        return ParseOutcome::kUsageError;
      default:
        message = optopt != 0 ? std::string("unknown option -") + static_cast<char>(optopt)
                              : "unknown option " + std::string(argv[optind - 1]);
        return ParseOutcome::kUsageError;
    }
  }
  // From optind on only plain arguments remain, and there must be exactly one, the source name.
  // This test comes first because the next one reads argv[optind].
  if (optind >= argc) {
    message = "no source given: the first argument names it (openalex)";
    return ParseOutcome::kUsageError;
  }
  if (std::string(argv[optind]) != "openalex") {
    message = "unknown source '" + std::string(argv[optind]) + "': the one source is openalex";
    return ParseOutcome::kUsageError;
  }
  if (optind + 1 < argc) {
    message = "unexpected argument '" + std::string(argv[optind + 1]) + "'";
    return ParseOutcome::kUsageError;
  }
  // Whether an option was given is judged by its text, so --filter '' counts as no filter.
  if (options.ids_file.empty() && options.filter.empty() && options.search.empty()) {
    message = "say which works cite: --filter, --search or --ids";
    return ParseOutcome::kUsageError;
  }
  if (!options.ids_file.empty() && (!options.filter.empty() || !options.search.empty())) {
    message = "--ids goes alone, without --filter or --search";
    return ParseOutcome::kUsageError;
  }
  // The folder has a default, so it is empty only when -o was given an empty value.
  if (options.output.empty()) {
    message = "the output folder name is empty";
    return ParseOutcome::kUsageError;
  }
  if (options.base_url.rfind("http://", 0) != 0 && options.base_url.rfind("https://", 0) != 0) {
    message = "--base-url must begin with http:// or https://, not '" + options.base_url + "'";
    return ParseOutcome::kUsageError;
  }
  while (options.base_url.size() > 8 && options.base_url.back() == '/') {
    options.base_url.pop_back();
  }
  return ParseOutcome::kRun;
}

}  // namespace refyears::fetch
