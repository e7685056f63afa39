/*
 * Builds the engine's error values, hands them to the installed handler and ends the run when no
 * permitted answer comes back. A constructor such as ReadError fills an Error, translating errno
 * through DosError; RaiseError passes it to the handler and returns a permitted Retry or Default,
 * or else throws QuitRun with the text from QuitReport. Two process-wide values are shared: the
 * handler, and the stack of levels that CallLevel objects push and pop and QuitReport prints.
 */
#include "storage/error.h"

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

namespace refyears {
namespace {

constexpr const char kTableDriver[] = "DBFNTX";
constexpr const char kCommands[] = "DBCMD";

// A static inside the function is built on first use, so a handler can be installed even while
// other statics are being initialised. It starts empty, which RaiseError answers with Quit.
ErrorHandler& InstalledHandler() {
  static ErrorHandler handler;
  return handler;
}

struct Level {
  // Only the pointer is kept, so the text must outlive its level, as a string literal does.
  const char* name;
  int line;
};

std::vector<Level>& ActiveLevels() {
  static std::vector<Level> levels;
  return levels;
}

Error FileError(const std::string& file, int subcode, const char* description, int errno_value,
                bool can_retry, bool can_default) {
  Error error;
  error.subsystem = kTableDriver;
  error.subcode = subcode;
  error.description = description;
  error.filename = file;
  error.os_code = DosError(errno_value);
  error.can_retry = can_retry;
  error.can_default = can_default;
  return error;
}

// Quit counts as not permitted, so a chosen Quit and an answer the error does not allow take the
// same path to the throw in RaiseError.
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

}  // namespace

std::string Error::Message() const {
  std::string message = severity == Severity::kWarning ? "Warning" : "Error";
  message += ' ';
  message += subsystem.empty() ? "???" : subsystem;
  message += '/';
  message += subcode == 0 ? "???" : std::to_string(subcode);
  if (!description.empty()) message += "  " + description;
  // The file name wins over the operation. DataWidthError sets only the operation, so field "nr"
  // gives "Error DBFNTX/1021  Data width error: nr".
  if (!filename.empty()) {
    message += ": " + filename;
  } else if (!operation.empty()) {
    message += ": " + operation;
  }
  return message;
}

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
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    // Compiled only where the values differ, since two equal case labels in one switch are an
    // error.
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

Error CreateError(const std::string& file, int subcode, int errno_value, bool can_default) {
  return FileError(file, subcode, "Create error", errno_value, true, can_default);
}

Error OpenError(const std::string& file, int subcode, int errno_value, bool can_default) {
  return FileError(file, subcode, "Open error", errno_value, true, can_default);
}

Error ReadError(const std::string& file, int subcode, int errno_value) {
  return FileError(file, subcode, "Read error", errno_value, true, false);
}

Error WriteError(const std::string& file, int subcode, int errno_value) {
  return FileError(file, subcode, "Write error", errno_value, true, false);
}

Error WorkareaNotInUse(const std::string& operation) {
  Error error;
  error.subsystem = kCommands;
  error.subcode = 2001;
  error.description = "Workarea not in use";
  error.operation = operation;
  return error;
}

Error DataWidthError(const std::string& field) {
  Error error;
  error.subsystem = kTableDriver;
  error.subcode = 1021;
  error.description = "Data width error";
  error.operation = field;
  error.can_default = true;
  return error;
}

ErrorHandler SetErrorHandler(ErrorHandler handler) {
  return std::exchange(InstalledHandler(), std::move(handler));
}

Choice RaiseError(const Error& error) {
  // A copy, so that a handler that installs another one while it runs stays alive.
  ErrorHandler handler = InstalledHandler();
  if (handler) {
    Choice choice = handler(error);
    if (Permits(error, choice)) return choice;
  }
  // The report is built before the throw, because unwinding destroys the CallLevel objects and so
  // removes the levels it lists. Default on a ReadError also ends here, as can_default is false
  // there.
  throw QuitRun(QuitReport(error));
}

CallLevel::CallLevel(const char* name, int line) { ActiveLevels().push_back({name, line}); }

// Pops whatever is last, so levels must end in the reverse order of their creation, as scoped
// locals do.
CallLevel::~CallLevel() { ActiveLevels().pop_back(); }

std::string QuitReport(const Error& error) {
  std::string report = "\r\n";
  report += error.Message();
  if (error.os_code != 0) {
    report += " (DOS Error ";
    report += std::to_string(error.os_code);
    report += ")";
  }
  const std::vector<Level>& levels = ActiveLevels();
  for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
    report += "\r\nCalled from ";
    report += level->name ? level->name : "";
    report += "(";
    report += std::to_string(level->line);
    report += ")  ";
  }
  return report;
}

}  // namespace refyears
