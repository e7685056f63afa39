// The run's line output: console output and the alternate output with its
// alternate file. A line begins with CR LF and then the text. It reaches the
// screen while console output is on and the alternate file while alternate
// output is on. Closing the alternate file writes the byte 0x1A at its end.
#pragma once

#include <string>
#include <string_view>

namespace refyears {

void SetConsole(bool on);
bool ConsoleOn();
void SetAlternate(bool on);
bool AlternateOn();
// Closes an open alternate file (writing 0x1A), then creates or empties `name`
// (".txt" added when it has no extension). "" only closes. A file that cannot
// be created raises TERM/2013 "Create error" (Quit, Retry, Default).
void SetAlternateFile(const std::string& name);
void QOUT(std::string_view text);

}  // namespace refyears
