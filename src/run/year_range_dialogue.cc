/*
 * Gets the range of years for the analysis, either from a form on the console or from its
 * defaults. The form edits two texts held as locals, and both ways end in VAL, so an untouched
 * form and DefaultYearRange agree.
 */
#include "run/year_range_dialogue.h"

#include <ctime>
#include <string>

#include "base/error.h"
#include "base/text.h"
#include "console/console.h"
#include "console/form.h"
#include "console/output.h"
#include "console/screen_choice.h"
#include "console/terminal.h"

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
  // tm_year counts from 1900, so 124 stands for 2024.
  return local.tm_year + 1900;
}

}  // namespace

YearRange DefaultYearRange() { return YearRange{VAL("0000"), VAL(STR(CurrentYear(), 4))}; }

YearRange YearRangeDialogue(CallSite caller) {
  CallLevel level("YearRangeDialogue", caller);
  SetConsole(true);
  ChooseScreenFor(kFormRows, kFormCols, "the year-range form");
  ClearScreen();
  // Fields left from an earlier form would otherwise stand in the list beside these two.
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
  // The fields were added with the addresses of this function's locals, so the list is emptied
  // before those go away.
  GETLIST().clear();
  SetCursor(MaxRow() - 1, 0);
  if (ScreenActive()) ScreenRefresh();
  FinishPlainLine();

  return YearRange{VAL(BYEAR), VAL(EYEAR)};
}

}  // namespace refyears
