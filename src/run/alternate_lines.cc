#include "run/alternate_lines.h"

#include "console/output.h"

namespace refyears {

void AlternateLines::Open(const std::string& file) {
  SetConsole(false);
  SetAlternateFile(file);
  SetAlternate(true);
}

void AlternateLines::Write(std::string_view line) { QOUT(line); }

void AlternateLines::Close() {
  SetAlternate(false);
  SetAlternateFile("");
}

}  // namespace refyears
