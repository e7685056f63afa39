/*
 * Keeps one changing status line on a terminal and formats numbers for it. Say clears the status
 * line first, so lasting text starts on an empty line.
 */
#include "fetch/progress.h"

#include <cmath>
#include <cstdio>

namespace refyears::fetch {

void Progress::Clear() {
  if (!showing_) return;
  err_ << "\r\033[K" << std::flush;
  showing_ = false;
}

void Progress::Show(const std::string& line) {
  if (!terminal_) return;
  err_ << "\r\033[K" << line << std::flush;
  showing_ = true;
}

void Progress::Say(const std::string& line) {
  Clear();
  err_ << line << "\n" << std::flush;
}

std::string Grouped(uint64_t number) {
  std::string digits = std::to_string(number);
  // Going from the right keeps the earlier positions valid: 1234567 gets commas at 4, then 1.
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(at, ",");
  return digits;
}

}  // namespace refyears::fetch

namespace refyears::fetch {

std::string Calls(uint64_t number) { return Grouped(number) + (number == 1 ? " call" : " calls"); }

std::string Seconds(double seconds) {
  char text[32];
  // From 100 on, %.3g could turn to exponents: 3600 would read 3.6e+03.
  if (seconds >= 100) {
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(std::llround(seconds)));
  } else {
    std::snprintf(text, sizeof text, "%.3g", seconds);
  }
  return text;
}

}  // namespace refyears::fetch
