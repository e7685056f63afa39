/*
 * Turns failures of files, tables and work areas into Error values and settles what the program
 * does about them. A caller builds an Error with one of the constructors here and passes it to
 * RaiseError, which asks the installed handler and either returns a permitted choice or throws
 * QuitRun with a finished report. Beside this runs a stack of call levels, pushed and popped by
 * CallLevel objects and kept at the current line by NoteCall, from which the report takes its
 * "Called from" lines. Handler and stack are each one object for the whole process.
 */
#include "base/error.h"

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

namespace refyears {
namespace {

ErrorHandler& InstalledHandler() {
  static ErrorHandler handler;
  return handler;
}

using Level = CallTraceLevel;

std::vector<Level>& ActiveLevels() {
  static std::vector<Level> levels;
  return levels;
}

const char* Description(FileAction action) {
  switch (action) {
    case FileAction::kOpen:
      return "Open error";
    case FileAction::kCreate:
      return "Create error";
    case FileAction::kRead:
      return "Read error";
    case FileAction::kWrite:
      return "Write error";
  }
  return "";
}

}  // namespace

std::string Error::Message() const {
  std::string message = severity == Severity::kWarning ? "Warning" : "Error";
  message += ' ';
  message += subsystem.empty() ? "???" : subsystem;
  message += '/';
  message += subcode == 0 ? "???" : std::to_string(subcode);
  if (!description.empty()) message += "  " + description;
  if (!filename.empty()) {
    message += ": " + filename;
  } else if (!operation.empty()) {
    message += ": " + operation;
  }
  return message;
}

// Maps errno to the DOS code shown to the user. 0 stays 0, which QuitReport reads as no system
// error, while an unlisted value becomes 31 so that the failure still shows.
int DosError(int errno_value) {
  switch (errno_value) {
    case 0:
      return 0;
    case ENOENT:
      return 2;  // file not found
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
      return 3;  // path not found
    case EMFILE:
    case ENFILE:
      return 4;  // too many open files
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return 5;  // access denied
    case EBADF:
      return 6;  // invalid handle
    case ENOMEM:
      return 8;  // not enough memory
    case EIO:
      return 29;  // write fault
    // Where both names have one value, as on Linux, a second case label would not compile, hence
    // the condition around it.
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case EBUSY:
    case ETXTBSY:
      return 32;  // sharing violation: another program holds the file
    case EEXIST:
      return 80;  // file exists
    case EINVAL:
      return 87;  // invalid parameter
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return 112;  // disk full
    default:
      return 31;  // general failure
  }
}

// File failures can always be retried; whether the default is open as well is left to the caller.
Error FileError(const FileFailure& failure) {
  return Error{.subsystem = failure.subsystem,
               .subcode = failure.subcode,
               .description = Description(failure.action),
               .filename = failure.file,
               .os_code = DosError(failure.errno_value),
               .can_retry = true,
               .can_default = failure.can_default};
}

Error CreateError(const std::string& file, int subcode, int errno_value, bool can_default) {
  return FileError({.subcode = subcode,
                    .action = FileAction::kCreate,
                    .file = file,
                    .errno_value = errno_value,
                    .can_default = can_default});
}

Error OpenError(const std::string& file, int subcode, int errno_value, bool can_default) {
  return FileError({.subcode = subcode,
                    .action = FileAction::kOpen,
                    .file = file,
                    .errno_value = errno_value,
                    .can_default = can_default});
}

Error ReadError(const std::string& file, int subcode, int errno_value) {
  return FileError(
      {.subcode = subcode, .action = FileAction::kRead, .file = file, .errno_value = errno_value});
}

Error WriteError(const std::string& file, int subcode, int errno_value) {
  return FileError(
      {.subcode = subcode, .action = FileAction::kWrite, .file = file, .errno_value = errno_value});
}

// Neither permission is set here, so the defaults of Error decide which answers Permits accepts.
Error WorkareaNotInUse(const std::string& operation) {
  return Error{.subsystem = kCommands,
               .subcode = subcode::kWorkareaNotInUse,
               .description = "Workarea not in use",
               .operation = operation};
}

Error DataWidthError(const std::string& field) {
  return Error{.subsystem = kTableDriver,
               .subcode = subcode::kDataWidth,
               .description = "Data width error",
               .operation = field,
               .can_default = true};
}

Error FieldNotFound(const std::string& operation_and_field) {
  return Error{.subsystem = kCommands,
               .subcode = subcode::kFieldNotFound,
               .description = "Field not found",
               .operation = operation_and_field};
}

Error InvalidKey(const std::string& index_file) {
  return Error{.subsystem = kTableDriver,
               .subcode = subcode::kInvalidKey,
               .description = "Invalid key",
               .filename = index_file,
               .can_default = true};
}

// EWOULDBLOCK goes through DosError to become 32, the sharing violation, so the report carries
// "(DOS Error 32)".
Error FolderInUse(const std::string& folder) {
  return Error{.subsystem = kBaseFiles,
               .subcode = subcode::kFolderInUse,
               .description = "Another run is using the folder",
               .filename = folder,
               .os_code = DosError(EWOULDBLOCK),
               .can_retry = true};
}

Error ExportChanged(const std::string& file) {
  return Error{.subsystem = kBaseFiles,
               .subcode = subcode::kFileChanged,
               .description = "Changed while it was read",
               .filename = file,
               .can_retry = true};
}

// Quit is never permitted as an answer to return, which sends RaiseError on to its throw.
bool Permits(const Error& error, Choice choice) {
  switch (choice) {
    case Choice::kRetry:
      return error.can_retry;
    case Choice::kDefault:
      return error.can_default;
    case Choice::kQuit:
      return false;
  }
  return false;
}

// Returns the handler that was installed before, so a caller can put it back later.
ErrorHandler SetErrorHandler(ErrorHandler handler) {
  return std::exchange(InstalledHandler(), std::move(handler));
}

// Returns only a retry or default that the error allows. With no handler, or with an answer not
// permitted, it throws, so code after the call may rely on a permitted choice.
Choice RaiseError(const Error& error) {
  // A copy, so that a handler that installs another one while it runs stays alive.
  ErrorHandler handler = InstalledHandler();
  if (handler) {
    Choice choice = handler(error);
    if (Permits(error, choice)) return choice;
  }
  // The report is built before the throw, while the levels still stand; unwinding destroys the
  // CallLevel objects and empties the trace.
  throw QuitRun(QuitReport(error));
}

// A helper without its own level, such as CountByIndexKeys, passes its caller's site here, so the
// trace shows the line it was called from.
void NoteCall(CallSite where) {
  // The names come from the same translation unit as the procedure's own,
  // so comparing the pointers is enough.
  std::vector<Level>& levels = ActiveLevels();
  // Searched from the innermost level, so in a recursion the latest call gets the line. Without a
  // match nothing changes.
  for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
    if (level->function == where.function) {
      level->line = where.line;
      return;
    }
  }
}

CallLevel::CallLevel(const char* name, CallSite caller, CallSite here) {
  // Must come before the push: in a recursive call the new level has the same function name and
  // would take the line meant for the caller.
  NoteCall(caller);
  ActiveLevels().push_back({name, here.function, here.line});
}

// With no function name stored, NoteCall finds no match for a named call site, and the level keeps
// the line given here.
CallLevel::CallLevel(const char* name, int line) {
  ActiveLevels().push_back({name, nullptr, line});
}

// Removes whatever level is last, so objects must end in reverse order of creation, and a trace
// exchanged by SwapCallTrace must be back in place before older levels end.
CallLevel::~CallLevel() { ActiveLevels().pop_back(); }

CallTrace CurrentCallTrace() { return ActiveLevels(); }

CallTrace SwapCallTrace(CallTrace trace) { return std::exchange(ActiveLevels(), std::move(trace)); }

std::string QuitReport(const Error& error) {
  std::string report = "\r\n";
  report += error.Message();
  if (error.os_code != 0) {
    report += " (DOS Error ";
    report += std::to_string(error.os_code);
    report += ")";
  }
  const std::vector<Level>& levels = ActiveLevels();
  // Innermost procedure first, each with the line last noted for it.
  for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
    report += "\r\nCalled from ";
    report += level->name ? level->name : "";
    report += "(";
    report += std::to_string(level->line);
    report += ")  ";
  }
  report += "\r\n";
  return report;
}

}  // namespace refyears
