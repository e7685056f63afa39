// The terminal: the one place that owns the screen library. The screen is set
// up only when it is first needed (the year-range form or an error box) and
// restored before anything is written to standard error or the run ends.
#pragma once

namespace refyears {

// True when standard input and standard output are both terminals.
bool InteractiveConsole();
// Restores the terminal if the screen was set up; safe to call at any time.
void RestoreTerminal();

}  // namespace refyears
