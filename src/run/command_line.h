// The two questions the command line can ask before a run: `--help` (`-h`)
// and `--version` (`-V`). Each is answered on standard output without touching a file;
// every other argument is ignored and the run goes ahead as always.
#pragma once

#include <string>

namespace refyears {

enum class Request { kRun, kHelp, kVersion };

// kHelp when any argument is "--help" or "-h", else kVersion when any is
// "--version" or "-V".
Request ReadCommandLine(int argc, char** argv);

// The usage text; `companions_dir` is the folder where the companion commands
// are looked for (the folder of the running program).
std::string UsageText(const std::string& companions_dir);
std::string VersionText();

// The folder of the running program, "" when it cannot be told.
std::string ProgramFolder();

}  // namespace refyears
