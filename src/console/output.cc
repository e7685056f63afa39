#include "console/output.h"

#include <fcntl.h>

#include <cerrno>
#include <string>

#include "base/error.h"
#include "base/file.h"
#include "console/console.h"

namespace refyears {
namespace {

constexpr size_t kBufferSize = 64 * 1024;
constexpr char kEndOfFileMark = 0x1A;

// "abs" -> "abs.txt"; "temp.txt", "dir.d/x.y" and "dir.d/x." keep their names.
std::string WithDefaultExtension(const std::string& name) {
  size_t base = name.rfind('/');
  base = base == std::string::npos ? 0 : base + 1;
  return name.find('.', base) == std::string::npos ? name + ".txt" : name;
}

// The alternate file: created or emptied when set, written through a buffer,
// closed with the end-of-file mark.
class AlternateFile {
 public:
  ~AlternateFile() {
    // The run ended with the file still open: keep what was written, quietly.
    if (!fd_.is_open()) return;
    buffer_.push_back(kEndOfFileMark);
    WriteAll(/*report=*/false);
  }

  bool is_open() const { return fd_.is_open(); }

  // Creates or empties `name`. On failure the error handling decides: Retry
  // tries again, Default leaves no file (the output goes nowhere), Quit
  // throws.
  void Create(const std::string& name) {
    const bool created = RetryWhileAsked(
        [&] {
          fd_ = OpenFile(name, O_WRONLY | O_CREAT | O_TRUNC, 0666);
          return fd_.is_open() ? 0 : errno;
        },
        [&](int code) {
          return FileError({.subsystem = kTerminal,
                            .subcode = subcode::kFileCreate,
                            .action = FileAction::kCreate,
                            .file = name,
                            .errno_value = code,
                            .can_default = true});
        });
    if (created) name_ = name;
  }

  void Write(std::string_view bytes) {
    buffer_.append(bytes);
    if (buffer_.size() >= kBufferSize) WriteAll(/*report=*/true);
  }

  // Writes the end-of-file mark and closes. The file counts as closed even
  // when the error handling ends the run on the way.
  void Close() {
    if (!fd_.is_open()) return;
    struct Closer {
      AlternateFile* file;
      ~Closer() {
        file->fd_.reset();
        file->buffer_.clear();
        file->name_.clear();
      }
    } closer{this};
    buffer_.push_back(kEndOfFileMark);
    WriteAll(/*report=*/true);
  }

 private:
  // Writes the whole buffer. A failed write goes to the error handling when
  // `report` is set (Retry writes the rest again; Quit throws); otherwise the
  // rest is given up.
  void WriteAll(bool report) {
    size_t done = 0;
    try {
      RetryWhileAsked(
          [&] {
            const Transfer written =
                WriteFull(fd_.get(), buffer_.data() + done, buffer_.size() - done);
            done += written.done;
            return report ? written.error : 0;  // unreported: the rest is given up
          },
          [&](int code) {
            return FileError({.subsystem = kTerminal,
                              .subcode = subcode::kFileWrite,
                              .action = FileAction::kWrite,
                              .file = name_,
                              .errno_value = code});
          });
    } catch (...) {
      buffer_.erase(0, done);
      throw;
    }
    buffer_.clear();
  }

  FileDescriptor fd_;
  std::string name_;
  std::string buffer_;
};

struct OutputSettings {
  bool console = true;
  bool alternate = false;
  AlternateFile file;
};

OutputSettings& Settings() {
  static OutputSettings settings;
  return settings;
}

}  // namespace

void SetConsole(bool on) { Settings().console = on; }
bool ConsoleOn() { return Settings().console; }
void SetAlternate(bool on) { Settings().alternate = on; }
bool AlternateOn() { return Settings().alternate; }

void SetAlternateFile(const std::string& name) {
  OutputSettings& settings = Settings();
  settings.file.Close();
  if (!name.empty()) settings.file.Create(WithDefaultExtension(name));
}

void QOUT(std::string_view text) {
  OutputSettings& settings = Settings();
  if (settings.alternate && settings.file.is_open()) {
    std::string line = "\r\n";
    line.append(text);
    settings.file.Write(line);
  }
  if (settings.console) {
    LineBreak();
    WriteText(text);
    if (ScreenActive()) ScreenRefresh();
  }
}

}  // namespace refyears
