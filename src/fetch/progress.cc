#include "fetch/progress.h"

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
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(at, ",");
  return digits;
}

}  // namespace refyears::fetch
