#include "console/error_box.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/input.h"
#include "console/terminal.h"

namespace refyears {
namespace {

struct Option {
  Choice choice;
  const char* name;
};

std::vector<Option> Options(const Error& error) {
  std::vector<Option> options = {{Choice::kQuit, "Quit"}};
  if (error.can_retry) options.push_back({Choice::kRetry, "Retry"});
  if (error.can_default) options.push_back({Choice::kDefault, "Default"});
  return options;
}

std::vector<std::string> BoxLines(const Error& error) {
  std::vector<std::string> lines = {error.Message()};
  if (error.os_code != 0) lines.push_back("(DOS Error " + std::to_string(error.os_code) + ")");
  return lines;
}

// The option whose name begins with the typed letter, in either case.
const Option* ByLetter(const std::vector<Option>& options, unsigned char ch) {
  for (const Option& o : options) {
    if (std::toupper(ch) == o.name[0]) return &o;
  }
  return nullptr;
}

std::string ChoicesLine(const std::vector<Option>& options) {
  std::string line;
  for (const Option& o : options) {
    if (!line.empty()) line += ", ";
    line += o.name;
  }
  return line + "?";
}

// Plain lines on standard output, one key from standard input.
Choice AskOnPlainLines(const Error& error, const std::vector<Option>& options) {
  FinishPlainLine();
  for (const std::string& line : BoxLines(error)) std::printf("%s\n", line.c_str());
  std::string choices = ChoicesLine(options);
  std::printf("%s\n", choices.c_str());
  std::fflush(stdout);
  KeyStream& keys = StandardInputKeys();
  for (;;) {
    KeyPress key = keys.Next();
    if (key.key == Key::kEndOfInput) return Choice::kQuit;  // no answer can come
    if (key.key != Key::kChar) continue;
    if (const Option* o = ByLetter(options, key.ch)) return o->choice;
    std::printf("%s\n", choices.c_str());
    std::fflush(stdout);
  }
}

// Splits a text into pieces of at most `width` bytes.
std::vector<std::string> Wrapped(const std::vector<std::string>& lines, size_t width) {
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    for (size_t at = 0; at == 0 || at < line.size(); at += width)
      out.push_back(line.substr(at, width));
  }
  return out;
}

void DrawBox(const std::vector<std::string>& message, const std::vector<Option>& options,
             size_t selected) {
  size_t buttons_width = 0;
  for (const Option& o : options) buttons_width += std::string(o.name).size() + 2 + 2;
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

Choice AskOnScreen(const Error& error, const std::vector<Option>& options) {
  ScreenSnapshot screen;
  ScreenShowCursor(false);
  size_t width = static_cast<size_t>(std::max(16, ScreenCols() - 4));
  std::vector<std::string> message = Wrapped(BoxLines(error), width);
  size_t selected = 0;
  Choice choice = Choice::kQuit;
  for (bool chosen = false; !chosen;) {
    DrawBox(message, options, selected);
    KeyPress key = ScreenReadKey();
    switch (key.key) {
      case Key::kLeft:
      case Key::kUp:
      case Key::kShiftTab:
        selected = (selected + options.size() - 1) % options.size();
        break;
      case Key::kRight:
      case Key::kDown:
      case Key::kTab:
        selected = (selected + 1) % options.size();
        break;
      case Key::kEnter:
        choice = options[selected].choice;
        chosen = true;
        break;
      case Key::kChar:
        if (const Option* o = ByLetter(options, key.ch)) {
          choice = o->choice;
          chosen = true;
        }
        break;
      case Key::kEndOfInput:
        choice = Choice::kQuit;  // the terminal is gone
        chosen = true;
        break;
      case Key::kResize:
        screen.Restore();
        break;
      default:
        break;
    }
  }
  ScreenShowCursor(true);
  return choice;
}

}  // namespace

Choice ShowErrorBox(const Error& error) {
  std::vector<Option> options = Options(error);
  bool was_active = ScreenActive();
  if (!was_active && !AcquireScreen()) return AskOnPlainLines(error, options);
  Choice choice = AskOnScreen(error, options);
  if (!was_active) RestoreTerminal();  // the box alone had set the screen up
  return choice;
}

}  // namespace refyears
