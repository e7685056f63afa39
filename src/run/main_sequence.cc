#include "run/main_sequence.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <string>

#include "analysis/median_deviation.h"
#include "analysis/percentile_ranks.h"
#include "analysis/year_counts.h"
#include "base/error.h"
#include "console/error_box.h"
#include "console/output.h"
#include "console/terminal.h"
#include "run/command_line.h"
#include "run/folder_lock.h"
#include "run/reset.h"
#include "run/run_summary.h"
#include "run/scopus.h"
#include "run/year_range_dialogue.h"
#include "storage/workareas.h"

namespace refyears {
namespace {

// The default error handling: the box asks, Quit ends the run (RaiseError
// throws QuitRun for it).
Choice DefaultErrorHandling(const Error& error) { return ShowErrorBox(error); }

// Closes what can still be closed when the run ends early; a second failure
// on the way out is not asked about again.
void CloseOnTheWayOut() {
  SetErrorHandler([](const Error&) { return Choice::kDefault; });
  ResetWorkAreas();
  try {
    SetAlternate(false);
    SetAlternateFile("");
  } catch (...) {
  }
  RestoreTerminal();
}

// The current folder's path, for messages; "the current folder" when it cannot be told.
std::string CurrentFolder() {
  char path[4096];
  return getcwd(path, sizeof path) != nullptr ? path : "the current folder";
}

void WriteToStandardError(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

// 0 when the whole text reached standard output, 1 when it did not (a closed
// pipe, a full disk).
int WriteToStandardOutput(const std::string& text) {
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  return std::fflush(stdout) == 0 && written ? 0 : 1;
}

}  // namespace

YearRange MAIN(int /*argc*/, char** /*argv*/, bool ask_years, CallSite caller) {
  CallLevel level("MAIN", caller);
  SCOPUS();
  Reset();
  CountYears();
  DBCLOSEALL();
  MedianDeviation();
  const YearRange range = ask_years ? YearRangeDialogue() : DefaultYearRange();
  RangeAndRanks(range.BYEAR, range.EYEAR);
  Reset();
  return range;
}

int RunProgram(int argc, char** argv) {
  // Help and version are answered before anything of a run happens.
  switch (ReadCommandLine(argc, argv)) {
    case Request::kHelp:
      return WriteToStandardOutput(UsageText(ProgramFolder()));
    case Request::kVersion:
      return WriteToStandardOutput(VersionText());
    case Request::kRun:
      break;
  }
  // A full disk or a file-size limit must come back as a failed write, which
  // the error handling reports, not as a signal that kills the run.
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  SetErrorHandler(DefaultErrorHandling);
  // Held until the tables are closed, also on the way out after a Quit.
  FolderLock folder;
  // Without an export there is nothing to ask the years for: the run still
  // leaves its (empty) tables, as always, and then says what was missing.
  const bool export_missing = ExportMissing();
  YearRange range;
  try {
    folder.Hold();
    range = MAIN(argc, argv, !export_missing);
  } catch (const QuitRun& quit) {
    CloseOnTheWayOut();
    WriteToStandardError(quit.report());
    return 1;
  } catch (const std::exception& failure) {
    CloseOnTheWayOut();
    WriteToStandardError(std::string("\r\nrefyears: ") + failure.what() + "\r\n");
    return 1;
  }
  RestoreTerminal();
  if (export_missing) {
    WriteToStandardError(MissingExportMessage(CurrentFolder()));
    return 1;
  }
  if (const auto figures = ReadRunFigures()) WriteToStandardError(RunSummary(*figures, range));
  return 0;
}

}  // namespace refyears
