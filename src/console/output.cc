#include "console/output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "console/console.h"
#include "storage/error.h"

namespace refyears {
namespace {

constexpr char kTerminal[] = "TERM";
constexpr int kCreateErrorCode = 2013;
constexpr int kWriteErrorCode = 2016;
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
    if (fd_ < 0) return;
    buffer_.push_back(kEndOfFileMark);
    WriteAll(/*report=*/false);
    ::close(fd_);
  }

  bool is_open() const { return fd_ >= 0; }

  // Creates or empties `name`. On failure the error handling decides: Retry
  // tries again, Default leaves no file (the output goes nowhere), Quit
  // throws.
  void Create(const std::string& name) {
    for (;;) {
      int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      if (fd >= 0) {
        fd_ = fd;
        name_ = name;
        return;
      }
      Error error = CreateError(name, kCreateErrorCode, errno, /*can_default=*/true);
      error.subsystem = kTerminal;
      if (RaiseError(error) != Choice::kRetry) return;
    }
  }

  void Write(std::string_view bytes) {
    buffer_.append(bytes);
    if (buffer_.size() >= kBufferSize) WriteAll(/*report=*/true);
  }

  // Writes the end-of-file mark and closes. The file counts as closed even
  // when the error handling ends the run on the way.
  void Close() {
    if (fd_ < 0) return;
    struct Closer {
      AlternateFile* file;
      ~Closer() {
        ::close(file->fd_);
        file->fd_ = -1;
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
    while (done < buffer_.size()) {
      ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
      if (n > 0) {
        done += static_cast<size_t>(n);
        continue;
      }
      int cause = n < 0 ? errno : ENOSPC;
      if (cause == EINTR) continue;
      if (!report) break;
      Error error = WriteError(name_, kWriteErrorCode, cause);
      error.subsystem = kTerminal;
      Choice choice;
      try {
        choice = RaiseError(error);
      } catch (...) {
        buffer_.erase(0, done);
        throw;
      }
      if (choice != Choice::kRetry) break;
    }
    buffer_.clear();
  }

  int fd_ = -1;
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
