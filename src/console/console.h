// The console the run writes on: the screen once it has been set up (see
// terminal.h), otherwise plain lines on standard output, so that a run without
// a terminal can still be scripted and read.
//
// Plain lines follow the screen row by row without any control sequence: a
// row becomes one line when it has been written to, or when a line break
// leaves it (so the empty lines of the line output are kept); a jump of the
// cursor prints nothing for rows that were not written to; texts written
// within a row stand one after the other (columns are not padded). A line is
// printed once the cursor leaves its row, or by FinishPlainLine.
//
//   ClearScreen(); LineBreak(); LineBreak(); WriteText("a");
//   SetCursor(9, 1); WriteText("b? "); WriteText("0000"); FinishPlainLine();
//   prints "\n\na\nb? 0000\n"
#pragma once

#include <string>
#include <string_view>

#include "console/terminal.h"

namespace refyears {

void ClearScreen();  // the cursor goes to 0, 0
void SetCursor(int row, int col);
int CursorRow();
int CursorCol();
int MaxRow();  // the last row of the screen; 24 for plain lines
// Writes at the cursor and leaves the cursor after the text.
void WriteText(std::string_view text, Look look = Look::kText);
// The line break of the line output: column 0 of the next row.
void LineBreak();
// Prints the plain line under way, if it holds any text, and flushes standard
// output (before input is read, and at the end). Nothing on the screen.
void FinishPlainLine();
// Plain lines: takes the text written so far on the cursor's row, which then
// prints nothing of it (the form prints a field's row itself, see form.h).
std::string TakePlainRow();
// Plain lines: bytes straight to standard output, after every line printed so
// far, flushed at once.
void WritePlain(std::string_view text);

// The plain-line rendering on its own, writing into a text (for tests) or to
// standard output.
class PlainLines {
 public:
  explicit PlainLines(std::string* sink) : sink_(sink) {}
  void Clear();
  void SetCursor(int row, int col);
  void Write(std::string_view text);
  void LineBreak();
  void Finish();
  std::string TakeRow();
  int row() const { return row_; }
  int col() const { return col_; }

 private:
  void Emit();

  std::string* sink_;
  int row_ = 0;
  int col_ = 0;
  bool open_ = false;  // the current row has been reached and not yet printed
  std::string line_;
};

}  // namespace refyears
