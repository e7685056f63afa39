// Failures of the table engine and of the run's files are one value, handed to
// the handler that run control installs. The handler answers at the point of
// failure, so that Retry repeats the live operation:
//
//   for (;;) {
//     if (TryTheOperation()) break;
//     if (RaiseError(error) != Choice::kRetry) break;  // kDefault: give up, go on
//   }
//
// Choosing Quit never returns: the handler throws QuitRun, which run control
// catches at the top, closes the tables and ends the run with exit code 1.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace refyears {

enum class Severity { kWarning, kError };
enum class Choice { kQuit, kRetry, kDefault };

struct Error {
  Severity severity = Severity::kError;
  std::string subsystem;    // "DBFNTX", "DBCMD", "TERM", "BASE"; "" shows as "???"
  int subcode = 0;          // 0 shows as "???"
  std::string description;  // "Create error"
  std::string filename;     // the file concerned, or ""
  std::string operation;    // the failed operation's name, shown when there is no file name
  int os_code = 0;          // the operating system's error as a DOS error number; 0 for none
  bool can_retry = false;
  bool can_default = false;

  // "Error DBFNTX/1004  Create error: data.dbf"
  std::string Message() const;
};

// Error numbers as the error table gives them: 2 a missing file, 5 no
// permission, 32 a file held by another program, and sensible numbers for the
// rest. `errno_value` is a POSIX errno.
int DosError(int errno_value);

// The failure constructors of the engine, one per row of the error table.
Error CreateError(const std::string& file, int subcode, int errno_value, bool can_default);
Error OpenError(const std::string& file, int subcode, int errno_value, bool can_default);
Error ReadError(const std::string& file, int subcode, int errno_value);
Error WriteError(const std::string& file, int subcode, int errno_value);
Error WorkareaNotInUse(const std::string& operation);
Error DataWidthError(const std::string& field);

using ErrorHandler = std::function<Choice(const Error&)>;

// Installs the handler and returns the one it replaces. Without a handler every
// failure is answered with Quit.
ErrorHandler SetErrorHandler(ErrorHandler handler);

// Hands the error to the installed handler. Returns Retry or Default (only the
// choices the error permits); Quit throws QuitRun.
Choice RaiseError(const Error& error);

// Thrown when the user chooses Quit. `report` is what goes to standard error:
// CR LF, the message, " (DOS Error n)", and the "Called from" lines.
class QuitRun : public std::runtime_error {
 public:
  explicit QuitRun(std::string report) : std::runtime_error(report), report_(std::move(report)) {}
  const std::string& report() const { return report_; }

 private:
  std::string report_;
};

// The stack of named call levels for the "Called from" lines, innermost last.
class CallLevel {
 public:
  CallLevel(const char* name, int line);
  ~CallLevel();
  CallLevel(const CallLevel&) = delete;
  CallLevel& operator=(const CallLevel&) = delete;
};

// The report written to standard error when `error` ends the run with Quit.
std::string QuitReport(const Error& error);

}  // namespace refyears
