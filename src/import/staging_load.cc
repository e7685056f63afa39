#include "import/staging_load.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "base/error.h"
#include "base/file.h"
#include "storage/table.h"
#include "storage/workareas.h"

namespace refyears {
namespace {

constexpr char kEndOfFileMark = 0x1A;

// Cuts a byte stream, fed in pieces of any size, into lines at CR LF and
// appends each line as one record. Of the line under way only the bytes that
// fit a record are kept.
class LineCutter {
 public:
  explicit LineCutter(Table& table)
      : table_(table),
        limit_(static_cast<size_t>(std::max(table.record_length() - 1, 0))),
        kept_(new char[limit_ + 1]) {}

  void Feed(const char* data, size_t n) {
    const char* p = data;
    const char* const end = data + n;
    while (p < end) {
      const auto* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
      if (lf == nullptr) {
        Add(p, static_cast<size_t>(end - p));
        return;
      }
      const bool pair = lf > p ? lf[-1] == '\r' : (total_ > 0 && last_ == '\r');
      if (!pair) {
        Add(p, static_cast<size_t>(lf + 1 - p));  // the LF is a character of the line
      } else if (lf == p) {
        EndLine(total_ - 1);  // its CR ended the bytes seen before
      } else if (total_ == 0) {
        // The whole line lies in this piece: straight into the record.
        const size_t length = static_cast<size_t>(lf - 1 - p);
        table_.AppendRecord(std::string_view(p, std::min(length, limit_)));
      } else {
        Add(p, static_cast<size_t>(lf - 1 - p));
        EndLine(total_);
      }
      p = lf + 1;
    }
  }

  // The end of the file: its last byte, when it is the end-of-file mark, is
  // dropped; what is left after the last CR LF is a line unless empty.
  void Finish(bool ends_with_mark) {
    if (ends_with_mark && total_ > 0) --total_;
    if (total_ > 0) EndLine(total_);
  }

 private:
  void Add(const char* p, size_t n) {
    if (n == 0) return;
    if (kept_length_ < limit_) {
      const size_t take = std::min(n, limit_ - kept_length_);
      std::memcpy(kept_.get() + kept_length_, p, take);
      kept_length_ += take;
    }
    total_ += n;
    last_ = p[n - 1];
  }

  // Appends the first `length` bytes of the line under way and starts the next.
  void EndLine(uint64_t length) {
    const size_t stored = static_cast<size_t>(std::min<uint64_t>(kept_length_, length));
    table_.AppendRecord(std::string_view(kept_.get(), stored));
    kept_length_ = 0;
    total_ = 0;
    last_ = 0;
  }

  Table& table_;
  const size_t limit_;  // the bytes of a record after its deletion flag
  std::unique_ptr<char[]> kept_;
  size_t kept_length_ = 0;
  uint64_t total_ = 0;  // bytes of the line under way, kept or not
  char last_ = 0;       // its last byte
};

// Opens `file` for reading; not open when the failure is passed over.
FileDescriptor OpenText(const std::string& file) {
  FileDescriptor text;
  RetryWhileAsked(
      [&] {
        text = OpenFile(file, O_RDONLY);
        return text.is_open() ? 0 : errno;
      },
      [&](int code) { return OpenError(file, subcode::kOpen, code, /*can_default=*/true); });
  return text;
}

}  // namespace

bool DBSDF(const std::string& file) {
  CallLevel level("__DBSDF", 0);
  Table* table = CurrentTable();
  if (table == nullptr) {
    RaiseError(WorkareaNotInUse("__DBSDF"));
    return false;
  }
  const FileDescriptor text = OpenText(file);
  if (!text.is_open()) return false;

  LineCutter lines(*table);
  std::unique_ptr<char[]> buffer(new char[kStagingReadBytes]);
  char last = 0;
  for (;;) {
    Transfer got;
    const bool read = RetryWhileAsked(
        [&] {
          got = ReadSome(text.get(), buffer.get(), kStagingReadBytes);
          return got.error;
        },
        [&](int code) { return ReadError(file, subcode::kRead, code); });
    if (!read) return false;
    if (got.done == 0) break;
    lines.Feed(buffer.get(), got.done);
    last = buffer[got.done - 1];
  }
  lines.Finish(last == kEndOfFileMark);
  return true;
}

}  // namespace refyears
