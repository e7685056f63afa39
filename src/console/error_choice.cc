/*
 * Turns an error into a list of options and message lines, then turns keys into one choice.
 * OnScreen and OnPlainLines are two sets of key rules over the same options; both end in Choose,
 * whose true result travels back to the caller's loop as the sign to stop.
 */
#include "console/error_choice.h"

#include <cctype>

namespace refyears {

ErrorChoice::ErrorChoice(const Error& error) {
  // Quit is added unconditionally and first, so the list is never empty, which the modulo in
  // OnScreen needs, and the selection starts on Quit.
  options_ = {{Choice::kQuit, "Quit"}};
  if (error.can_retry) options_.push_back({Choice::kRetry, "Retry"});
  if (error.can_default) options_.push_back({Choice::kDefault, "Default"});
  message_ = {error.Message()};
  if (error.os_code != 0) message_.push_back("(DOS Error " + std::to_string(error.os_code) + ")");
}

bool ErrorChoice::OnScreen(KeyPress key) {
  switch (key.key) {
    case Key::kLeft:
    case Key::kUp:
    case Key::kShiftTab:
      // Adding the size first keeps the unsigned value from wrapping: with three options, 0
      // becomes (0 + 3 - 1) % 3 = 2.
      selected_ = (selected_ + options_.size() - 1) % options_.size();
      return false;
    case Key::kRight:
    case Key::kDown:
    case Key::kTab:
      selected_ = (selected_ + 1) % options_.size();
      return false;
    case Key::kEnter:
      return Choose(options_[selected_].choice);
    case Key::kChar:
      return ByLetter(key.ch);
    case Key::kEndOfInput:
      return Choose(Choice::kQuit);  // the terminal is gone
    default:
      return false;
  }
}

bool ErrorChoice::OnPlainLines(KeyPress key) {
  if (key.key == Key::kEndOfInput) return Choose(Choice::kQuit);  // no answer can come
  return key.key == Key::kChar && ByLetter(key.ch);
}

std::string ErrorChoice::ChoicesLine() const {
  std::string line;
  for (const ErrorOption& o : options_) {
    if (!line.empty()) line += ", ";
    line += o.name;
  }
  return line + "?";
}

bool ErrorChoice::ByLetter(unsigned char ch) {
  for (const ErrorOption& o : options_) {
    // The key alone is upper-cased, so names must start with a capital; the first match wins.
    if (std::toupper(ch) == o.name[0]) return Choose(o.choice);
  }
  return false;
}

bool ErrorChoice::Choose(Choice choice) {
  choice_ = choice;
  chosen_ = true;
  return true;
}

}  // namespace refyears
