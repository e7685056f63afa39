#include "analysis/year_range_dialogue.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "console/console.h"
#include "console/form.h"
#include "console/output.h"
#include "console/terminal.h"
#include "base/error.h"
#include "base/text.h"

namespace refyears {
namespace {

// The form's rows reach down to row 16, its texts out to column 63.
constexpr int kFormRows = 17;
constexpr int kFormCols = 64;

// The year of the local date.
int64_t CurrentYear() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_year + 1900;
}

// The screen when the console is a terminal large enough for the form;
// otherwise the form is asked on plain lines, after a note on standard error
// when it is the terminal's size that rules the screen out.
void ChooseConsole() {
  if (!InteractiveConsole()) return;
  TerminalSize size = QueryTerminalSize();
  bool known = size.rows > 0 && size.cols > 0;
  if (!known || (size.rows >= kFormRows && size.cols >= kFormCols)) {
    if (!AcquireScreen()) {
      const char* term = std::getenv("TERM");
      std::fprintf(stderr,
                   "refyears: the terminal (TERM=%s) cannot be used as a screen; the "
                   "year-range form is asked on plain lines.\n",
                   term != nullptr ? term : "");
      return;
    }
    if (ScreenRows() >= kFormRows && ScreenCols() >= kFormCols) return;
    size = TerminalSize{ScreenRows(), ScreenCols()};
    RestoreTerminal();
  }
  std::fprintf(stderr,
               "refyears: the terminal has %d rows and %d columns; the year-range form needs "
               "%d rows and %d columns.\n",
               size.rows, size.cols, kFormRows, kFormCols);
}

}  // namespace

YearRange YearRangeDialogue() {
  CallLevel level("YearRangeDialogue", __LINE__);
  SetConsole(true);
  ChooseConsole();
  ClearScreen();
  GETLIST().clear();

  Text BYEAR = "0000";
  Text EYEAR = STR(CurrentYear(), 4);

  QOUT("");
  QOUT("The user can specify an initial year (e.g., 1900) and a last");
  QOUT("year to be used in the analysis if so wished.");
  QOUT("");
  QOUT("Default values are 0 for the initial year and the current year,");
  QOUT("but one can change this here:");
  QOUT("");
  QOUT("The initial year and last year will be included.");
  QOUT("");

  SetCursor(15, 1);
  WriteText("Initial year? ");
  SetCursor(CursorRow(), CursorCol() + 1);
  AddGet(&BYEAR);
  SetCursor(16, 1);
  WriteText("Last year?    ");
  SetCursor(CursorRow(), CursorCol() + 1);
  AddGet(&EYEAR);

  ReadModal();
  GETLIST().clear();
  SetCursor(MaxRow() - 1, 0);
  if (ScreenActive()) ScreenRefresh();
  FinishPlainLine();

  return YearRange{VAL(BYEAR), VAL(EYEAR)};
}

}  // namespace refyears
