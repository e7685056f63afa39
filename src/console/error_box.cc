/*
 * Puts an error to the user and returns the choice made. ShowErrorBox takes a framed box when the
 * screen is up or can be acquired, and plain lines otherwise. Both loops hand their keys to one
 * ErrorChoice until it reports that a choice is made, so the rules for keys live there, while the
 * drawing, printing and reading are done here.
 */
#include "console/error_box.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/error_choice.h"
#include "console/input.h"
#include "console/terminal.h"

namespace refyears {
namespace {

// Plain lines on standard output, one key from standard input.
Choice AskOnPlainLines(ErrorChoice& answer) {
  FinishPlainLine();
  for (const std::string& line : answer.message()) std::printf("%s\n", line.c_str());
  const std::string choices = answer.ChoicesLine();
  std::printf("%s\n", choices.c_str());
  std::fflush(stdout);
  KeyStream& keys = StandardInputKeys();
  for (;;) {
    const KeyPress key = keys.Next();
    if (answer.OnPlainLines(key)) return answer.choice();
    // A key without a character, such as an arrow, passes silently; a character that matches no
    // choice prints the choices again.
    if (key.key != Key::kChar) continue;
    std::printf("%s\n", choices.c_str());
    std::fflush(stdout);
  }
}

// Splits a text into pieces of at most `width` bytes.
std::vector<std::string> Wrapped(const std::vector<std::string>& lines, size_t width) {
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    // The test for 0 lets an empty line through once, so it keeps its row in the box. At width 16
    // a line of 40 bytes gives pieces of 16, 16 and 8.
    for (size_t at = 0; at == 0 || at < line.size(); at += width)
      out.push_back(line.substr(at, width));
  }
  return out;
}

void DrawBox(const std::vector<std::string>& message, const std::vector<ErrorOption>& options,
             size_t selected) {
  size_t buttons_width = 0;
  // A button is the name with a blank on both sides, then a gap of two columns. The gap after the
  // last one is taken off below: Quit and Retry give 8 + 9 - 2 = 15. With no options that
  // subtraction would wrap.
  for (const ErrorOption& o : options) buttons_width += std::string(o.name).size() + 2 + 2;
  buttons_width -= 2;
  size_t inner = buttons_width;
  for (const std::string& line : message) inner = std::max(inner, line.size());
  int width = static_cast<int>(inner) + 4;
  int height = static_cast<int>(message.size()) + 4;
  int top = std::max(0, (ScreenRows() - height) / 2);
  int left = std::max(0, (ScreenCols() - width) / 2);
  for (int row = 0; row < height; ++row) {
    ScreenMove(top + row, left);
    ScreenWrite(std::string(width, ' '));
  }
  ScreenFrame(top, left, height, width);
  for (size_t i = 0; i < message.size(); ++i) {
    ScreenMove(top + 1 + static_cast<int>(i), left + 2);
    ScreenWrite(message[i]);
  }
  int row = top + height - 2;
  int col = left + 2 + static_cast<int>(inner - buttons_width) / 2;
  for (size_t i = 0; i < options.size(); ++i) {
    std::string button = std::string(" ") + options[i].name + " ";
    ScreenMove(row, col);
    ScreenWrite(button, i == selected ? Look::kSelected : Look::kText);
    col += static_cast<int>(button.size()) + 2;
  }
  ScreenRefresh();
}

Choice AskOnScreen(ErrorChoice& answer) {
  ScreenSnapshot screen;
  ScreenShowCursor(false);
  // The four columns are the frame and a blank on each side. The minimum also keeps the width
  // above 0, with which Wrapped would never advance.
  size_t width = static_cast<size_t>(std::max(16, ScreenCols() - 4));
  std::vector<std::string> message = Wrapped(answer.message(), width);
  for (;;) {
    DrawBox(message, answer.options(), answer.selected());
    const KeyPress key = ScreenReadKey();
    if (answer.OnScreen(key)) break;
    if (key.key == Key::kResize) screen.Restore();
  }
  ScreenShowCursor(true);
  return answer.choice();
}

}  // namespace

Choice ShowErrorBox(const Error& error) {
  ErrorChoice answer(error);
  bool was_active = ScreenActive();
  if (!was_active && !AcquireScreen()) return AskOnPlainLines(answer);
  Choice choice = AskOnScreen(answer);
  if (!was_active) RestoreTerminal();  // the box alone had set the screen up
  return choice;
}

}  // namespace refyears
