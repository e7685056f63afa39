/*
 * Sends exported lines through the console's line output, which Open points at a file and Close
 * detaches again, so Write belongs between the two.
 */
#include "run/alternate_lines.h"

#include "console/output.h"

namespace refyears {

void AlternateLines::Open(const std::string& file, CallSite where) {
  NoteCall(where);
  SetConsole(false);
  SetAlternateFile(file);
  SetAlternate(true);
}

void AlternateLines::Write(std::string_view line, CallSite where) {
  NoteCall(where);
  QOUT(line);
}

void AlternateLines::Close(CallSite where) {
  NoteCall(where);
  SetAlternate(false);
  SetAlternateFile("");
}

}  // namespace refyears
