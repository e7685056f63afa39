/*
 * Tries to take the screen for a form of a given size and otherwise leaves the console on plain
 * lines; a console that is not interactive gets no note.
 */
#include "console/screen_choice.h"

#include <cstdio>
#include <cstdlib>

#include "console/terminal.h"

namespace refyears {

void ChooseScreenFor(int rows, int cols, const char* form) {
  if (!InteractiveConsole()) return;
  TerminalSize size = QueryTerminalSize();
  const bool known = size.rows > 0 && size.cols > 0;
  // An unknown size is settled by setting the screen up and measuring it.
  if (!known || (size.rows >= rows && size.cols >= cols)) {
    if (!AcquireScreen()) {
      const char* term = std::getenv("TERM");
      std::fprintf(stderr,
                   "refyears: the terminal (TERM=%s) cannot be used as a screen; %s is asked "
                   "on plain lines.\n",
                   term != nullptr ? term : "", form);
      return;
    }
    if (ScreenRows() >= rows && ScreenCols() >= cols) return;
    // Measured while the screen is still up; the terminal is then given back before the note is
    // printed.
    size = TerminalSize{ScreenRows(), ScreenCols()};
    RestoreTerminal();
  }
  std::fprintf(
      stderr,
      "refyears: the terminal has %d rows and %d columns; %s needs %d rows and %d columns.\n",
      size.rows, size.cols, form, rows, cols);
}

}  // namespace refyears
