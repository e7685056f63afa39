/*
 * Decides from the arguments whether to run or to answer a question, and builds the answers as
 * strings without printing them. ProgramFolder supplies the folder in which UsageText looks for
 * the companion commands. When that folder cannot be told it is passed on as an empty string, and
 * the usage text still comes out whole.
 */
#include "run/command_line.h"

#include <unistd.h>

#include <string_view>

#ifndef REFYEARS_VERSION
#define REFYEARS_VERSION "unknown"
#endif

namespace refyears {
namespace {

struct Companion {
  const char* name;
  const char* purpose;
};

// A purpose that runs over one line carries six spaces after its line break, to line up with the
// six UsageText puts before the first line.
constexpr Companion kCompanions[] = {
    {"refyears-convert",
     "Scopus CSV, current Scopus RIS and Web of Science exports into the\n"
     "      scopus.ris this program reads"},
    {"refyears-report",
     "the spectrogram, its peaks and the works behind them, from the tables\n"
     "      a run leaves"},
};

bool IsExecutable(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

}  // namespace

Request ReadCommandLine(int argc, char** argv) {
  Request request = Request::kRun;
  for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
    const std::string_view argument = argv[i];
    // Help returns at once while version is just remembered, so "-V -h" gives kHelp in either
    // order.
    if (argument == "--help" || argument == "-h") return Request::kHelp;
    if (argument == "--version" || argument == "-V") request = Request::kVersion;
  }
  return request;
}

std::string UsageText(const std::string& companions_dir) {
  std::string text =
      "Usage: refyears [-h | --help | -V | --version]\n"
      "\n"
      "Reference publication year spectroscopy (RPYS) of a Scopus export.\n"
      "\n"
      "Run it in the folder of the export. It reads \"scopus.ris\" (a Scopus export in RIS\n"
      "format) from the current folder, imports it into dBASE tables and counts the cited\n"
      "references per publication year. Near its end it asks for the initial and the last\n"
      "year of the analysis; without a terminal the keys come from standard input.\n"
      "\n"
      "It writes into the current folder, replacing files of these names:\n"
      "  scopus.txt  data.dbf  ti.dbf  ti.dbt  au.dbf  cs.dbf  kw.dbf  cr.dbf  rpy.ntx\n"
      "  rpys2.dbf  rpy2.ntx  rpys.dbf  median.dbf  rpys.ntx  temp.dbf  temp.txt\n"
      "  abstract.txt\n"
      "The result is median.dbf: per cited year the count, its deviation from the\n"
      "five-year median and its percentile rank. One run at a time per folder.\n"
      "At its end it tells on standard error how many papers and cited references it\n"
      "read and which years the series and the range hold; next, refyears-report\n"
      "draws the spectrogram.\n"
      "\n"
      "Other arguments are ignored. Exit code 0 when the run is complete, 1 when there\n"
      "was no scopus.ris (the tables are then empty) or the run ended on an error (the\n"
      "message and the call trace go to standard error).\n"
      "\n"
      "Companion commands:\n";
  for (const Companion& companion : kCompanions) {
    // An empty folder must not be joined: it would give "/refyears-convert" and look in the root
    // folder. The empty path makes the test below report the command as not installed.
    const std::string path = companions_dir.empty() ? "" : companions_dir + "/" + companion.name;
    text += "  ";
    text += companion.name;
    text += "\n      ";
    text += companion.purpose;
    text += "\n      ";
    text += !path.empty() && IsExecutable(path) ? path : "(not installed beside refyears)";
    text += "\n";
  }
  text += "\nSee refyears(1), refyears-convert(1) and refyears-report(1).\n";
  return text;
}

std::string VersionText() { return std::string("refyears ") + REFYEARS_VERSION + "\n"; }

std::string ProgramFolder() {
  std::string path(4096, '\0');
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
  // readlink adds no end mark and cuts a long path without an error. A length equal to the
  // buffer's 4096 may therefore be a cut path and counts as unknown, as a failure does.
  if (length <= 0 || static_cast<size_t>(length) >= path.size()) return "";
  path.resize(static_cast<size_t>(length));
  const size_t slash = path.rfind('/');
  // "/usr/bin/refyears" gives "/usr/bin". A program directly under the root has its slash at 0 and
  // keeps that one character, since an empty result would mean unknown.
  return slash == std::string::npos ? "" : path.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace refyears
