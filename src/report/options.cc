/*
 * Turns the argument vector into a ParseResult and holds the texts for help and version.
 * ParseOptions lets getopt_long walk the arguments, stores each accepted value in the options of
 * the result, and leaves at the first error, help or version request, so what follows it is not
 * looked at. Numbers pass through ParseInt with the range of their option. Checks that need the
 * whole line, stray arguments and the order of the years, come after the loop.
 */
#include "report/options.h"

#include <getopt.h>

#include <cerrno>
#include <cstdlib>

namespace refyears::report {

// The extern declaration in options.h gives this const array, like kVersion, external linkage;
// without that include it would be local to this file. Defaults and limits named here are written
// out by hand and must follow Options and ParseOptions.
const char kUsage[] =
    "Usage: refyears-report [--from YEAR] [--to YEAR] [--top K] [--out DIR]\n"
    "                       [--match none|exact|variants] [--merges FILE] [--young-peaks]\n"
    "\n"
    "Reads the tables a refyears run left in the current folder (cr.dbf, ti.dbf,\n"
    "rpys.dbf, median.dbf; never changes them) and writes into DIR, replacing\n"
    "files of these names:\n"
    "  index.html         the page, offline: summary, spectrogram, peaks, works\n"
    "  spectrogram.svg    spectrogram.png   the spectrogram for papers and slides\n"
    "  rpys_series.csv    every year of the series: count, median, deviation, peak\n"
    "  graph.csv          the years of the range in the layout of CRExplorer's graph\n"
    "  peaks.csv          every local maximum of the range, with the rule's flags\n"
    "  cited_works.csv    work_members.csv   the cited works and the texts of each\n"
    "  multi_rpys.csv     per citing year and cited year: count, deviation, rank\n"
    "On standard output: the summary, the strongest peaks and the page's path.\n"
    "Exit code 0 done, 1 a failure (named on standard error), 2 a wrong option.\n"
    "\n"
    "  --from YEAR     first cited year of the range (default: the first year of median)\n"
    "  --to YEAR       last cited year of the range (default: the last year of median)\n"
    "  --top K         cited works shown per year, 1 to 100 (default 5)\n"
    "  --out DIR       folder for the report (default report)\n"
    "  --match MODE    how references are grouped into works: none (every stored\n"
    "                  text apart), exact (equal after folding case, blanks,\n"
    "                  punctuation and diacritics) or variants (default; also the\n"
    "                  variant spellings of one work)\n"
    "  --merges FILE   pairs of reference texts to join or keep apart, applied on top\n"
    "  --young-peaks   let cited years within two years of the newest citing year be\n"
    "                  peaks (by default they are not: they are not yet fully cited)\n"
    "  -h, --help      this text\n"
    "  -V, --version   the version\n";

#ifndef REFYEARS_VERSION
// Has to be a string literal, since kVersion joins it to its neighbours by literal concatenation.
#define REFYEARS_VERSION "unknown"
#endif

const char kVersion[] = "refyears-report " REFYEARS_VERSION "\n";

namespace {

// Takes the whole text as one decimal number from low to high, or returns false and leaves *value
// alone. errno is cleared first because strtol sets it on overflow but never resets it. For "12x"
// strtol gives 12 but end rests on the x, so it fails; an empty text fails because end has not
// moved.
bool ParseInt(const char* text, long low, long high, int* value) {
  errno = 0;
  char* end = nullptr;
  const long parsed = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || parsed < low || parsed > high) return false;
  *value = static_cast<int>(parsed);
  return true;
}

}  // namespace

ParseResult ParseOptions(int argc, char** argv) {
  // The values start at 1 and stay far below the character codes of ':', '?', 'h' and 'V', so one
  // switch can tell long options from short ones.
  enum { kFrom = 1, kTo, kTop, kOut, kMatch, kMerges, kYoungPeaks, kHelp, kVersionOption };
  static const option kLong[] = {{"from", required_argument, nullptr, kFrom},
                                 {"to", required_argument, nullptr, kTo},
                                 {"top", required_argument, nullptr, kTop},
                                 {"out", required_argument, nullptr, kOut},
                                 {"match", required_argument, nullptr, kMatch},
                                 {"merges", required_argument, nullptr, kMerges},
                                 {"young-peaks", no_argument, nullptr, kYoungPeaks},
                                 {"help", no_argument, nullptr, kHelp},
                                 {"version", no_argument, nullptr, kVersionOption},
                                 {nullptr, 0, nullptr, 0}};
  ParseResult result;
  Options& o = result.options;
  auto fail = [&](std::string why) {
    result.outcome = ParseOutcome::kUsageError;
    result.error = std::move(why);
    return result;
  };
  optind = 0;  // restart getopt (also across calls in one process)
  opterr = 0;
  for (;;) {
    // The leading colon makes a missing value come back as ':' instead of '?', which the default
    // case uses to tell the two errors apart.
    const int c = getopt_long(argc, argv, ":hV", kLong, nullptr);
    if (c == -1) break;
    int value = 0;
    switch (c) {
      case kFrom:
        if (!ParseInt(optarg, 0, 9999, &value)) return fail("--from needs a year from 0 to 9999");
        o.from = value;
        break;
      case kTo:
        if (!ParseInt(optarg, 0, 9999, &value)) return fail("--to needs a year from 0 to 9999");
        o.to = value;
        break;
      case kTop:
        if (!ParseInt(optarg, 1, 100, &value)) return fail("--top needs a number from 1 to 100");
        o.top = value;
        break;
      case kOut:
        if (*optarg == '\0') return fail("--out needs a folder name");
        o.out = optarg;
        break;
      case kMatch: {
        const std::string mode = optarg;
        if (mode == "none") {
          o.match = match::Mode::kNone;
        } else if (mode == "exact") {
          o.match = match::Mode::kExact;
        } else if (mode == "variants") {
          o.match = match::Mode::kVariants;
        } else {
          return fail("--match is none, exact or variants, not '" + mode + "'");
        }
        break;
      }
      case kMerges:
        if (*optarg == '\0') return fail("--merges needs a file name");
        o.merges = optarg;
        break;
      case kYoungPeaks:
        o.young_peaks = true;
        break;
      case kHelp:
      case 'h':
        result.outcome = ParseOutcome::kHelp;
        return result;
      case kVersionOption:
      case 'V':
        result.outcome = ParseOutcome::kVersion;
        return result;
      default: {
        // optind already points past the option just read: for a lone --top it is 2 and argv[1] is
        // the name to report. The bounds keep the index within argv.
        const std::string arg = optind >= 1 && optind <= argc ? argv[optind - 1] : "?";
        if (c == ':') return fail(arg + " needs a value");
        return fail("unknown option " + arg);
      }
    }
  }
  if (optind < argc) return fail(std::string("unexpected argument '") + argv[optind] + "'");
  // Checked only when both are given, as the default years are not known here; equal years make a
  // range of one year.
  if (o.from && o.to && *o.from > *o.to) return fail("--from is after --to");
  return result;
}

}  // namespace refyears::report
