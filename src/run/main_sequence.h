// The run sequence: MAIN calls SCOPUS (the import), resets, runs the analysis
// and resets again. RunProgram wraps it: a complete run ends with its summary
// on standard error (a run without scopus.ris with the message that says so,
// and exit code 1); a Quit in the default error handling
// ends the run with exit code 1 after the tables are closed and the terminal
// restored, and the report written to standard error.
#pragma once

#include "base/error.h"
#include "run/year_range_dialogue.h"

namespace refyears {

// Returns the year range the analysis used; `ask_years` false takes the
// form's defaults without showing it.
YearRange MAIN(int argc, char** argv, bool ask_years = true, CallSite caller = CallSite::Here());
int RunProgram(int argc, char** argv);

}  // namespace refyears
