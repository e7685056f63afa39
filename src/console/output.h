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
// be created raises TERM/2013 "Create error" (Quit, Retry, Default); with
// Default there is no alternate file and the output goes nowhere. The lines are
// written through a buffer; a write that fails (a full disk) raises TERM/2016
// "Write error" naming the file (Quit, Retry), so nothing is lost silently.
void SetAlternateFile(const std::string& name);
// The line output: CR LF and the text to the alternate file while alternate
// output is on; on the console while console output is on, where the line break
// moves the cursor to column 0 of the next row and the text is written there.
void QOUT(std::string_view text);

}  // namespace refyears
