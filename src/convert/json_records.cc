/*
 * Cuts a JSON stream into record-sized views over one growing buffer. Next starts in NextScanned,
 * which follows strings and nesting byte by byte and keeps its state in members, so a Fill may
 * fall anywhere, even inside an escape. Once the first top-level object proves to stand on a line
 * of its own, the reader changes for good to NextLine, which only looks for line ends. Fill moves
 * the buffer's contents, so a view is dead at the next call and positions are held as offsets.
 */
#include "convert/json_records.h"

#include <cstring>

namespace refyears::convert {

namespace {

constexpr size_t kFirstCapacity = 4 * 1024 * 1024;

bool IsJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

JsonRecords::JsonRecords(InputFile& source)
    : source_(source),
      buffer_(new char[source.BlockSize(kFirstCapacity) + kJsonPadding]),
      capacity_(source.BlockSize(kFirstCapacity)) {}

JsonRecords::~JsonRecords() = default;

void JsonRecords::Fail(const std::string& cause) const {
  throw ConvertError(source_.path() + ": line " + std::to_string(line_) + ": " + cause);
}

// Drops the bytes before the oldest one still needed: the start of an open record, else of an open
// string, else at_. With 4 MiB of capacity and a record begun at 1 MiB, the first call keeps 3 MiB
// and reads up to 1 more; if the record is still open when that is full, nothing can be dropped
// and the capacity doubles.
bool JsonRecords::Fill() {
  if (eof_) return false;
  size_t keep = at_;
  if (in_record_) keep = record_begin_;
  if (in_string_ && !in_record_) keep = std::min(keep, string_begin_);
  std::memmove(buffer_.get(), buffer_.get() + keep, end_ - keep);
  end_ -= keep;
  at_ -= keep;
  record_begin_ -= std::min(record_begin_, keep);
  string_begin_ -= std::min(string_begin_, keep);
  if (end_ == capacity_) {
    // One record longer than the buffer: the buffer grows to hold it.
    size_t grown = capacity_ * 2;
    std::unique_ptr<char[]> bigger(new char[grown + kJsonPadding]);
    std::memcpy(bigger.get(), buffer_.get(), end_);
    buffer_ = std::move(bigger);
    capacity_ = grown;
  }
  size_t got = source_.Read(buffer_.get() + end_, capacity_ - end_);
  if (got == 0) eof_ = true;
  end_ += got;
  // capacity_ leaves out the padding, so these zeros fit even in a full buffer and the last record
  // too has readable bytes behind it.
  std::memset(buffer_.get() + end_, 0, kJsonPadding);
  return got > 0;
}

bool JsonRecords::Next(std::string_view& record) {
  if (mode_ == Mode::kLines) return NextLine(record);
  return NextScanned(record);
}

bool JsonRecords::NextLine(std::string_view& record) {
  while (true) {
    char* data = buffer_.get();
    void* found = at_ < end_ ? std::memchr(data + at_, '\n', end_ - at_) : nullptr;
    size_t line_end = 0;
    if (found != nullptr) {
      line_end = static_cast<char*>(found) - data;
    } else if (Fill()) {
      continue;
    } else {
      line_end = end_;  // the last line, without a line end
      if (at_ == end_) return false;
    }
    size_t begin = at_, stop = line_end;
    at_ = found != nullptr ? line_end + 1 : line_end;
    record_line_ = line_;
    ++line_;
    while (begin < stop && IsJsonSpace(data[begin])) ++begin;
    while (stop > begin && IsJsonSpace(data[stop - 1])) --stop;
    // After the change from scanning, the rest of the first record's line arrives here as a blank
    // line, which keeps line_ right.
    if (begin == stop) continue;
    record = std::string_view(data + begin, stop - begin);
    return true;
  }
}

bool JsonRecords::NextScanned(std::string_view& record) {
  if (mode_ == Mode::kStart) {
    while (end_ < 3 && Fill()) {
    }
    if (end_ >= 3 && std::memcmp(buffer_.get(), "\xEF\xBB\xBF", 3) == 0) at_ = 3;
    mode_ = Mode::kScan;
  }
  while (true) {
    if (at_ == end_ && !Fill()) {
      if (depth_ > 0 || in_string_) Fail("the JSON ends inside a value (the file is cut)");
      return false;
    }
    char* data = buffer_.get();
    for (size_t i = at_; i < end_; ++i) {
      char c = data[i];
      if (in_string_) {
        if (escaped_) {
          escaped_ = false;
        } else if (c == '\\') {
          escaped_ = true;
        } else if (c == '"') {
          in_string_ = false;
          // Strings of a top-level object are remembered while it may still be a wrapper; those
          // inside the records of an array are not, so they can't pass for its keys.
          if (depth_ <= 2 && (!in_record_ || record_depth_ == 0)) {
            last_string_.assign(data + string_begin_ + 1, i - string_begin_ - 1);
          }
        } else if (c == '\n') {
          ++line_;
        }
        continue;
      }
      switch (c) {
        case '"':
          in_string_ = true;
          string_begin_ = i;
          break;
        case ':':
          if (depth_ >= 1 && depth_ <= 2 && (!in_record_ || record_depth_ == 0)) {
            keys_[depth_] = last_string_;
          }
          break;
        case '{':
          if (!in_record_ && (depth_ == 0 || depth_ == records_depth_)) {
            in_record_ = true;
            record_depth_ = depth_;
            record_begin_ = i;
            record_line_ = line_;
          }
          ++depth_;
          break;
        case '[': {
          // The array of records: at the top, or the records of a wrapper
          // page (a top-level object read so far as a possible record).
          bool top_object = in_record_ && record_depth_ == 0;
          bool records = false;
          if (!in_record_ && depth_ == 0) {
            records = true;
          } else if (top_object && depth_ == 1) {
            records = keys_[1] == "results" || keys_[1] == "items";
          } else if (top_object && depth_ == 2) {
            records = keys_[1] == "message" && keys_[2] == "items";
          }
          ++depth_;
          if (records) {
            // An enclosing object, if there is one, is a wrapper and not a record: clearing
            // in_record_ means its closing brace returns nothing. For {"results": [{…}]}
            // records_depth_ becomes 2, the depth at which the next "{" opens a record.
            in_record_ = false;
            first_value_ = false;
            records_depth_ = depth_;
          }
          break;
        }
        case '}':
        case ']':
          if (depth_ == 0) Fail("unbalanced \"" + std::string(1, c) + "\" in the JSON");
          --depth_;
          if (c == ']' && depth_ + 1 == records_depth_) records_depth_ = -1;
          if (in_record_ && depth_ == record_depth_) {
            in_record_ = false;
            if (record_depth_ == 0 && first_value_) {
              // Records one to a line from here on: found by their line ends.
              first_value_ = false;
              size_t next = i + 1;
              while (next < end_ && (data[next] == ' ' || data[next] == '\r')) ++next;
              // An object spread over several lines rules this mode out, as its line ends don't
              // separate records.
              if (!first_has_newline_ && (next == end_ || data[next] == '\n')) {
                mode_ = Mode::kLines;
              }
            }
            at_ = i + 1;
            record = std::string_view(data + record_begin_, i + 1 - record_begin_);
            return true;
          }
          break;
        case '\n':
          ++line_;
          if (in_record_ && record_depth_ == 0) first_has_newline_ = true;
          break;
        default:
          // Commas are let through between top-level values, so {…},{…} is read as two records.
          if (depth_ == 0 && !IsJsonSpace(c) && c != ',') {
            at_ = i;
            Fail("not a JSON object or array of objects");
          }
          break;
      }
    }
    at_ = end_;
  }
}

}  // namespace refyears::convert
