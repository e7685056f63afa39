// The lines of the staging load: only the pair CR LF ends a line, a lone CR
// or LF is a character of its line, a 0x1A that is the stream's last byte is
// ignored, and the piece after the last CR LF is a line only when it is not
// empty (see staging_load.h). The load appends each line as a record; the
// record parser reads the same lines again from the cleaned export.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

namespace refyears {

inline constexpr char kEndOfFileMark = 0x1A;

// Cuts a byte stream, fed in pieces of any size, into lines at CR LF and
// hands each line to `sink` as the bytes of one record: at most `limit`, the
// record's length after its deletion flag. Of the line under way only the
// bytes that fit a record are kept.
template <typename Sink>
class LineCutter {
 public:
  LineCutter(size_t limit, Sink sink)
      : sink_(std::move(sink)), limit_(limit), kept_(new char[limit_ + 1]) {}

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
        // The whole line lies in this piece: straight to the sink.
        const size_t length = static_cast<size_t>(lf - 1 - p);
        sink_(std::string_view(p, std::min(length, limit_)));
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
    sink_(std::string_view(kept_.get(), stored));
    kept_length_ = 0;
    total_ = 0;
    last_ = 0;
  }

  Sink sink_;
  const size_t limit_;  // the bytes of a record after its deletion flag
  std::unique_ptr<char[]> kept_;
  size_t kept_length_ = 0;
  uint64_t total_ = 0;  // bytes of the line under way, kept or not
  char last_ = 0;       // its last byte
};

}  // namespace refyears
