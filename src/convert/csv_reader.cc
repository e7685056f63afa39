#include "convert/csv_reader.h"

#include <algorithm>
#include <cstring>

namespace refyears::convert {

namespace {

constexpr size_t kBlockSize = 1 << 20;

// The first byte of [begin, end) that ends an unquoted field.
const char* UnquotedEnd(const char* begin, const char* end) {
  while (begin < end && *begin != ',' && *begin != '\n' && *begin != '\r') ++begin;
  return begin;
}

}  // namespace

CsvReader::CsvReader(InputFile& file) : file_(file), buffer_(new char[kBlockSize]) {}

bool CsvReader::Fill() {
  if (eof_) return false;
  size_t got = file_.Read(buffer_.get(), kBlockSize);
  at_ = buffer_.get();
  end_ = at_ + got;
  if (got == 0) {
    eof_ = true;
    return false;
  }
  if (at_start_) {
    at_start_ = false;
    if (got >= 3 && std::memcmp(at_, "\xEF\xBB\xBF", 3) == 0) at_ += 3;
  }
  return true;
}

// Line breaks inside a quoted field: LF, and CR not followed by LF. The
// common case, no CR at all, is one vectorised count.
void CsvReader::CountLines(const char* begin, const char* end) {
  line_ += static_cast<int>(std::count(begin, end, '\n'));
  size_t size = static_cast<size_t>(end - begin);
  for (const char* p = static_cast<const char*>(std::memchr(begin, '\r', size)); p != nullptr;
       p = static_cast<const char*>(std::memchr(p + 1, '\r', static_cast<size_t>(end - p - 1)))) {
    if (p + 1 == end || p[1] != '\n') ++line_;
    if (p + 1 == end) break;
  }
}

bool CsvReader::Next(std::vector<std::string>& fields, int& line) {
  size_t count = 0;
  int start_line = line_;
  auto begin_field = [&] {
    if (count == fields.size()) fields.emplace_back();
    fields[count++].clear();
  };
  auto finish = [&] {
    fields.resize(count);
    line = start_line;
    return true;
  };
  // Ends the row at the line end under the cursor.
  auto end_row = [&] {
    state_ = *at_ == '\r' ? State::kSkipLf : State::kRecordStart;
    ++at_;
    ++line_;
    return finish();
  };
  while (true) {
    if (at_ == end_ && !Fill()) {
      State state = state_;
      state_ = State::kRecordStart;
      if (state == State::kQuoted) {
        open_quote_at_end_ = true;
        malformed_line_ = start_line;
        return false;
      }
      if (state == State::kRecordStart || state == State::kSkipLf) return false;
      return finish();
    }
    switch (state_) {
      case State::kSkipLf:
        if (*at_ == '\n') ++at_;
        state_ = State::kRecordStart;
        break;
      case State::kRecordStart:
        if (*at_ == '\n' || *at_ == '\r') {
          // An empty line.
          state_ = *at_ == '\r' ? State::kSkipLf : State::kRecordStart;
          ++at_;
          ++line_;
          break;
        }
        start_line = line_;
        begin_field();
        state_ = State::kFieldStart;
        break;
      case State::kFieldStart:
        if (*at_ == '"') {
          ++at_;
          state_ = State::kQuoted;
        } else {
          state_ = State::kUnquoted;
        }
        break;
      case State::kUnquoted: {
        const char* stop = UnquotedEnd(at_, end_);
        fields[count - 1].append(at_, stop);
        at_ = stop;
        if (at_ < end_) state_ = State::kFieldEnd;
        break;
      }
      case State::kQuoted: {
        const void* quote = std::memchr(at_, '"', static_cast<size_t>(end_ - at_));
        const char* stop = quote == nullptr ? end_ : static_cast<const char*>(quote);
        CountLines(at_, stop);
        fields[count - 1].append(at_, stop);
        at_ = stop;
        if (quote != nullptr) {
          ++at_;
          state_ = State::kQuoteInQuoted;
        }
        break;
      }
      case State::kQuoteInQuoted:
        if (*at_ == '"') {
          fields[count - 1] += '"';  // a doubled quote stands for one
          ++at_;
          state_ = State::kQuoted;
        } else if (*at_ == ',' || *at_ == '\n' || *at_ == '\r') {
          state_ = State::kFieldEnd;
        } else {
          state_ = State::kUnquoted;  // text after the closing quote stays in the field
        }
        break;
      case State::kFieldEnd:
        if (*at_ == ',') {
          ++at_;
          begin_field();
          state_ = State::kFieldStart;
          break;
        }
        return end_row();
    }
  }
}

}  // namespace refyears::convert
