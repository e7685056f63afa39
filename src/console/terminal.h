// The terminal: the one place that owns the screen library. The screen is set
// up only when it is first needed (the year-range form or an error box) and
// restored before anything is written to standard error or the run ends.
//
// The screen shows texts in the standard colours (white on black) and input
// fields in inverse video (black on white). Bytes outside 0x20..0x7E are shown
// as '?', so a text takes exactly one column per byte.
#pragma once

#include <string_view>

#include "console/keys.h"

namespace refyears {

// True when standard input and standard output are both terminals.
bool InteractiveConsole();
// Restores the terminal if the screen was set up; safe to call at any time.
// A later need sets the screen up again. Also flushes the plain-line output.
void RestoreTerminal();

struct TerminalSize {
  int rows = 0;  // 0 when unknown
  int cols = 0;
};
// The size of the terminal on standard output as the screen will have it,
// known without setting the screen up (LINES and COLUMNS in the environment
// override the terminal's own size, as they do for the screen library).
TerminalSize QueryTerminalSize();

// Sets the screen up (the first time) or takes it back (after a restore) on an
// interactive console; the screen is then cleared. False when there is no
// interactive console or the screen library cannot handle the terminal (an
// unknown TERM); the screen is then not in use.
bool AcquireScreen();
bool ScreenActive();

// The screen operations; they require ScreenActive(). Rows and columns count
// from 0 at the top left.
enum class Look { kText, kField, kSelected };
int ScreenRows();
int ScreenCols();
void ScreenClear();  // the cursor goes to 0, 0
void ScreenMove(int row, int col);
int ScreenRow();
int ScreenCol();
// Writes at the cursor and leaves the cursor after the text.
void ScreenWrite(std::string_view text, Look look = Look::kText);
// To column 0 of the next row; on the last row the screen scrolls up a row.
void ScreenLineBreak();
// Draws a frame of line characters around the rectangle.
void ScreenFrame(int top, int left, int height, int width);
void ScreenShowCursor(bool visible);
void ScreenRefresh();
// Waits for the next key. Key::kEndOfInput when the terminal can deliver none
// (it hung up).
KeyPress ScreenReadKey();

// Keeps the screen's contents and cursor; the destructor puts them back (for
// the error box drawn over the form).
class ScreenSnapshot {
 public:
  ScreenSnapshot();
  ~ScreenSnapshot();  // Restore()
  // Puts the kept contents and cursor back (again).
  void Restore();
  ScreenSnapshot(const ScreenSnapshot&) = delete;
  ScreenSnapshot& operator=(const ScreenSnapshot&) = delete;

 private:
  void* saved_;  // the screen library's copy of the screen
  int row_;
  int col_;
};

// The key a code of the screen library's input stands for: its function-key
// codes, the codes the terminal module defines for further escape sequences
// (Ctrl+Left and the like), and single bytes. A 0x08 byte that the library did
// not already turn into Backspace is Ctrl+Backspace (what terminals send for it
// when their Backspace sends 0x7F).
Key KeyFromScreenCode(int code, unsigned char* typed);
// The code the terminal module gives an escape sequence for `key`.
int ScreenCodeFor(Key key);

}  // namespace refyears
