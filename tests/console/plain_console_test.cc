// Without a terminal the form and the error box work on plain lines: texts to
// standard output without control sequences, keys from standard input.
#include <gtest/gtest.h>

#include <string>

#include "base/error.h"
#include "console/console.h"
#include "console/error_box.h"
#include "console/form.h"
#include "console/output.h"
#include "redirected_stdio.h"
#include "support/support.h"

namespace refyears {
namespace {

using testing::Printable;
using testing::RedirectedStdio;

// Checks the form, the error box and the line output when they run on plain lines, with keys and
// text passing through redirected standard streams. PlainLines turns cursor moves into text:
// writing on a new row costs one line break, however many rows were skipped, and columns are not
// padded. The form and the error box take their keys from the same input, one after the other, so
// each must leave unread whatever it does not use.
TEST(PlainLines, FollowTheScreenRowByRow) {
  std::string out;
  PlainLines lines(&out);
  lines.Clear();
  lines.LineBreak();
  lines.LineBreak();
  lines.Write("a");
  lines.SetCursor(9, 1);
  lines.Write("b? ");
  lines.SetCursor(9, 5);
  lines.Write("0000");
  EXPECT_EQ(lines.col(), 9);
  lines.Finish();
  lines.Finish();
  EXPECT_EQ(out, "\n\na\nb? 0000\n");
  lines.SetCursor(23, 0);
  lines.Finish();
  EXPECT_EQ(out, "\n\na\nb? 0000\n") << "a row reached but not written to prints nothing";
}

struct Fields {
  std::string first = "0000";
  std::string second = "2015";
};

// The two-field form as the year-range dialogue builds it, run on plain lines.
std::string RunForm(Fields& f) {
  // The field list is shared, so it is emptied before the form is built and again after the run;
  // fields left over from another form would otherwise be part of this one.
  ClearScreen();
  GETLIST().clear();
  SetCursor(15, 1);
  WriteText("Initial year? ");
  // Leaves one column free before the field. On plain lines that gap prints nothing: the blank in
  // "Initial year? 1950" comes from the prompt text itself.
  SetCursor(CursorRow(), CursorCol() + 1);
  AddGet(&f.first);
  SetCursor(16, 1);
  WriteText("Last year?    ");
  SetCursor(CursorRow(), CursorCol() + 1);
  AddGet(&f.second);
  ReadModal();
  GETLIST().clear();
  return "";
}

TEST(PlainForm, ReadsItsKeysFromStandardInput) {
  // In the Backspace case "12" makes "1200", the two deletions give "100 " and then "00  ", "7"
  // overwrites to "70  ", and PgDn stores it. In "1950\r" the fourth digit already moves on, so
  // the one Enter ends the second field.
  const struct {
    const char* input;
    const char* first;
    const char* second;
  } cases[] = {
      {"", "0000", "2015"},
      {"1950\r", "1950", "2015"},
      {"1950\r\n", "1950", "2015"},
      {"19\r\r", "1900", "2015"},
      {"19\n19\n", "1900", "1915"},
      {"\x1b", "0000", "2015"},
      {"12\t34\x1b", "1200", "2015"},
      {"\x1b[B\x1b[1;5D9\r", "0000", "9015"},
      {"\x1b[2~19\r\x1b", "1900", "2015"},
      {"12\x7f\x7f"
       "7\x1b[6~",
       "70  ", "2015"},
      {"\x19\r\r", "    ", "2015"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Printable(c.input));
    Fields f;
    std::string output;
    {
      RedirectedStdio stdio(c.input);
      RunForm(f);
      // Fetched inside the block, since stdio is gone once it closes.
      output = stdio.Output();
    }
    EXPECT_EQ(f.first, c.first);
    EXPECT_EQ(f.second, c.second);
    // Each field's line shows the text the keys left in it.
    EXPECT_EQ(output,
              std::string("Initial year? ") + c.first + "\nLast year?    " + c.second + "\n");
  }
}

// The form takes only the bytes of its own keys: an error box after it reads
// the rest.
TEST(PlainForm, LeavesTheBytesAfterItsLastKeyUnread) {
  Fields f;
  std::string unread;
  {
    // Enter here ends the second field, so "rest" must still be unread in standard input.
    RedirectedStdio stdio("1950\rrest");
    RunForm(f);
    unread = stdio.Unread();
  }
  EXPECT_EQ(unread, "rest");
}

TEST(PlainForm, AnEscFollowedByAByteLeavesThatByteForTheNextPrompt) {
  Error error = CreateError("temp.txt", 2013, 0, true);
  Fields f;
  Choice choice;
  {
    // Both prompts run on one redirected input. The r is read to tell a lone Esc from a longer
    // sequence; Esc then turns "1000" back into "0000", and the kept r answers the error box with
    // Retry.
    RedirectedStdio stdio("1\x1br");
    RunForm(f);
    choice = ShowErrorBox(error);
  }
  EXPECT_EQ(f.first, "0000");
  EXPECT_EQ(choice, Choice::kRetry);
}

Error TermCreateError() {
  Error error = CreateError("temp.txt", 2013, EACCES, true);
  // CreateError sets a different subsystem, so it is replaced to get the "TERM/2013" of the
  // expected texts.
  error.subsystem = "TERM";
  return error;
}

TEST(PlainErrorBox, AsksForTheFirstLetterOfAChoice) {
  Error quit_only = WorkareaNotInUse("DBSKIP");
  // The question is printed once, and again after each letter that is no permitted choice: "rdq"
  // on a Quit-only error prints it three times. Enter and Up are passed over without a new line.
  const struct {
    const char* name;
    Error error;
    const char* input;
    Choice expected;
    const char* output;
  } cases[] = {
      {"Default by its letter", TermCreateError(), "d", Choice::kDefault,
       "Error TERM/2013  Create error: temp.txt\n(DOS Error 5)\nQuit, Retry, Default?\n"},
      {"Retry in upper case", TermCreateError(), "R", Choice::kRetry,
       "Error TERM/2013  Create error: temp.txt\n(DOS Error 5)\nQuit, Retry, Default?\n"},
      {"another letter asks again, other keys are ignored", TermCreateError(), "x\n\x1b[Aq",
       Choice::kQuit,
       "Error TERM/2013  Create error: temp.txt\n(DOS Error 5)\nQuit, Retry, Default?\n"
       "Quit, Retry, Default?\n"},
      {"the end of input is Quit", TermCreateError(), "", Choice::kQuit,
       "Error TERM/2013  Create error: temp.txt\n(DOS Error 5)\nQuit, Retry, Default?\n"},
      {"a choice the error does not permit is no choice", quit_only, "rdq", Choice::kQuit,
       "Error DBCMD/2001  Workarea not in use: DBSKIP\nQuit?\nQuit?\nQuit?\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Choice choice;
    std::string output;
    {
      RedirectedStdio stdio(c.input);
      choice = ShowErrorBox(c.error);
      output = stdio.Output();
    }
    EXPECT_EQ(choice, c.expected);
    EXPECT_EQ(output, c.output);
  }
}

TEST(PlainErrorBox, ReadsOneKeyAndNoMore) {
  Choice choice;
  std::string unread;
  {
    RedirectedStdio stdio("dq");
    choice = ShowErrorBox(TermCreateError());
    unread = stdio.Unread();
  }
  EXPECT_EQ(choice, Choice::kDefault);
  EXPECT_EQ(unread, "q");
}

// The line output on plain lines: a line break, then the text; nothing while
// console output is off.
TEST(PlainConsole, QoutWritesLinesWhileConsoleOutputIsOn) {
  // Each QOUT breaks the line first, so "" gives one line break and "shown" a second one before
  // its text. The last line break comes from FinishPlainLine. Console output is switched on again
  // at the end because the setting outlives this test.
  std::string output;
  {
    RedirectedStdio stdio("");
    ClearScreen();
    SetConsole(false);
    QOUT("hidden");
    SetConsole(true);
    QOUT("");
    QOUT("shown");
    SetConsole(false);
    QOUT("hidden too");
    SetConsole(true);
    FinishPlainLine();
    output = stdio.Output();
  }
  EXPECT_EQ(output, "\n\nshown\n");
}

}  // namespace
}  // namespace refyears
