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

// Built by name, as Error{.subsystem = ..., .subcode = ...}; what is left out
// stays empty, 0 or false.
struct Error {
  Severity severity = Severity::kError;
  std::string subsystem = {};    // "DBFNTX", "DBCMD", "TERM", "BASE"; "" shows as "???"
  int subcode = 0;               // 0 shows as "???"
  std::string description = {};  // "Create error"
  std::string filename = {};     // the file concerned, or ""
  std::string operation = {};    // the failed operation's name, shown when there is no file name
  int os_code = 0;               // the operating system's error as a DOS error number; 0 for none
  bool can_retry = false;
  bool can_default = false;

  // "Error DBFNTX/1004  Create error: data.dbf"
  std::string Message() const;
};

// The subsystems a message names.
inline constexpr char kTableDriver[] = "DBFNTX";  // tables, memo and index files
inline constexpr char kCommands[] = "DBCMD";      // table commands
inline constexpr char kTerminal[] = "TERM";       // the alternate output file
inline constexpr char kBaseFiles[] = "BASE";      // the run's own text files

// The subcodes of the messages in the README's table "Errors and exit codes", by
// what failed.
namespace subcode {
inline constexpr int kOpen = 1001;  // a table
inline constexpr int kMemoOpen = 1002;
inline constexpr int kFieldNotFound = 1003;
inline constexpr int kCreate = 1004;  // a table
inline constexpr int kMemoCreate = 1005;
inline constexpr int kIndexCreate = 1006;
inline constexpr int kInvalidKey = 1007;
inline constexpr int kRead = 1010;   // a table, memo or index file
inline constexpr int kWrite = 1011;  // a table, memo or index file
inline constexpr int kDataWidth = 1021;
inline constexpr int kWorkareaNotInUse = 2001;
inline constexpr int kFileOpen = 2009;  // the run's text files (BASE, TERM)
inline constexpr int kFileRead = 2011;
inline constexpr int kFileCreate = 2013;
inline constexpr int kFileWrite = 2016;
inline constexpr int kFolderInUse = 2020;  // another run holds the working folder
inline constexpr int kFileChanged = 2021;  // the export changed while it was read
}  // namespace subcode

// Error numbers as the README's table "Errors and exit codes" gives them: 2 a
// missing file, 5 no permission, 32 a file held by another program, and
// sensible numbers for the rest. `errno_value` is a POSIX errno.
int DosError(int errno_value);

// What failed on a file, by name; FileError makes the Error of it, always
// with Retry and with Default when `can_default`.
enum class FileAction { kOpen, kCreate, kRead, kWrite };
struct FileFailure {
  const char* subsystem = kTableDriver;
  int subcode = 0;
  FileAction action = FileAction::kOpen;
  std::string file;
  int errno_value = 0;
  bool can_default = false;
};
Error FileError(const FileFailure& failure);

// The failure constructors of the engine, one per row of the README's table
// "Errors and exit codes".
Error CreateError(const std::string& file, int subcode, int errno_value, bool can_default);
Error OpenError(const std::string& file, int subcode, int errno_value, bool can_default);
Error ReadError(const std::string& file, int subcode, int errno_value);
Error WriteError(const std::string& file, int subcode, int errno_value);
Error WorkareaNotInUse(const std::string& operation);
Error DataWidthError(const std::string& field);
Error FieldNotFound(const std::string& operation_and_field);
Error InvalidKey(const std::string& index_file);
// Another run holds the folder: "(DOS Error 32)", Quit and Retry.
Error FolderInUse(const std::string& folder);
// The export was changed while it was read: Quit and Retry (reads it again).
Error ExportChanged(const std::string& file);

using ErrorHandler = std::function<Choice(const Error&)>;

// Installs the handler and returns the one it replaces. Without a handler every
// failure is answered with Quit.
ErrorHandler SetErrorHandler(ErrorHandler handler);

// Whether `error` offers `choice` (Quit never returns to the caller).
bool Permits(const Error& error, Choice choice);

// Hands the error to the installed handler. Returns Retry or Default (only the
// choices the error permits); Quit throws QuitRun.
Choice RaiseError(const Error& error);

// The ask-and-retry loop: runs `attempt` (which returns 0 on success, else
// the errno of its failure) until it succeeds or the handler answers other
// than Retry. `failure(errno)` builds the error. Returns true on success;
// false on Default; Quit throws. While the handler runs, `level` (when given)
// is the innermost call level, so that the call trace names the operation.
template <typename Attempt, typename Failure>
bool RetryWhileAsked(Attempt&& attempt, Failure&& failure, const char* level = nullptr);

// Thrown when the user chooses Quit. `report` is what goes to standard error:
// CR LF, the message, " (DOS Error n)", and the "Called from" lines.
class QuitRun : public std::runtime_error {
 public:
  explicit QuitRun(std::string report) : std::runtime_error(report), report_(std::move(report)) {}
  const std::string& report() const { return report_; }

 private:
  std::string report_;
};

// Where a call is made: the calling function's name and the line, taken at
// the call site by a default argument (`CallSite where = CallSite::Here()`).
struct CallSite {
  const char* function = "";
  int line = 0;
  static constexpr CallSite Here(const char* function = __builtin_FUNCTION(),
                                 int line = __builtin_LINE()) {
    return {function, line};
  }
};

// The stack of named call levels for the "Called from" lines, innermost last.
// A procedure's level shows the line of the call it is making: the engine's
// operations and the procedures note their call site (NoteCall), and the
// level whose function made the call takes that line. A call from any other
// function, such as a helper of the procedure, changes no line.
void NoteCall(CallSite where);

class CallLevel {
 public:
  // A procedure, called from `caller`; `here` names its own function.
  CallLevel(const char* name, CallSite caller, CallSite here = CallSite::Here());
  // An operation of the engine, shown with a fixed line (0).
  CallLevel(const char* name, int line);
  ~CallLevel();
  CallLevel(const CallLevel&) = delete;
  CallLevel& operator=(const CallLevel&) = delete;
};

// The call levels as they stand, innermost last: kept where a piece of work
// begins on a thread of its own, they are the levels its failures are shown
// with when the main thread asks about them (the levels are the main
// thread's; other threads never change them).
struct CallTraceLevel {
  const char* name;
  const char* function;  // nullptr for an operation of the engine
  int line;
};
using CallTrace = std::vector<CallTraceLevel>;
CallTrace CurrentCallTrace();
// Puts `trace` in place of the levels; returns the levels it replaced.
CallTrace SwapCallTrace(CallTrace trace);

// The report written to standard error when `error` ends the run with Quit.
std::string QuitReport(const Error& error);

template <typename Attempt, typename Failure>
bool RetryWhileAsked(Attempt&& attempt, Failure&& failure, const char* level) {
  for (;;) {
    const int code = attempt();
    if (code == 0) return true;
    Choice choice;
    if (level != nullptr) {
      CallLevel innermost(level, 0);
      choice = RaiseError(failure(code));
    } else {
      choice = RaiseError(failure(code));
    }
    if (choice != Choice::kRetry) return false;
  }
}

}  // namespace refyears
