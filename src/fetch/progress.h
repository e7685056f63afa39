// What the fetch tells on standard error: a line that keeps changing on a
// terminal (the call it is at), and lines of their own for what a log must
// keep (the plan, the waits, the outcome).
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

namespace refyears::fetch {

class Progress {
 public:
  Progress(std::ostream& err, bool terminal) : err_(err), terminal_(terminal) {}
  ~Progress() { Clear(); }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // Shown on a terminal only, in place of the previous one.
  void Show(const std::string& line);
  // A line of its own, on a terminal and off it.
  void Say(const std::string& line);

 private:
  void Clear();

  std::ostream& err_;
  bool terminal_;
  bool showing_ = false;
};

// 1234567 as "1,234,567".
std::string Grouped(uint64_t number);
// "1 call", "12 calls".
std::string Calls(uint64_t number);
// A wait: "0.01", "2.5", "600", "3600".
std::string Seconds(double seconds);

}  // namespace refyears::fetch
