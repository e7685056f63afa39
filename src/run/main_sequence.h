// The run sequence: MAIN calls SCOPUS (the import), resets, runs the analysis
// and resets again. RunProgram wraps it: a Quit in the default error handling
// ends the run with exit code 1 after the tables are closed and the terminal
// restored, and the report written to standard error.
#pragma once

#include "base/error.h"

namespace refyears {

void MAIN(int argc, char** argv, CallSite caller = CallSite::Here());
int RunProgram(int argc, char** argv);

}  // namespace refyears
