#include "convert/csv_reader.h"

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

std::string_view CsvRecords::cell(size_t record, size_t index) const {
  size_t at = FirstCell(record) + index;
  size_t begin = CellBegin(at);
  return std::string_view(text_).substr(begin, cell_ends_[at] - begin);
}

void CsvRecords::DropLast() {
  size_t first = FirstCell(size() - 1);
  text_.resize(CellBegin(first));
  cell_ends_.resize(first);
  record_ends_.pop_back();
  lines_.pop_back();
}

void CsvRecords::Reserve(size_t bytes, size_t cells, size_t records) {
  text_.reserve(bytes);
  cell_ends_.reserve(cells);
  record_ends_.reserve(records);
  lines_.reserve(records);
}

void CsvRecords::Clear() {
  text_.clear();
  cell_ends_.clear();
  record_ends_.clear();
  lines_.clear();
}

CsvReader::CsvReader(InputFile& file)
    : file_(file), block_size_(file.BlockSize(kBlockSize)), buffer_(new char[block_size_]) {}

bool CsvReader::Fill() {
  if (eof_) return false;
  size_t got = file_.Read(buffer_.get(), block_size_);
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

// Line breaks inside a quoted field: LF, and CR not followed by LF. Line
// breaks in cells are rare, so memchr finds them fastest. A CR that ends the
// block is counted at once; an LF that starts the next block is its pair.
void CsvReader::CountLines(const char* begin, const char* end) {
  if (cr_ended_block_ && begin < end && *begin == '\n') --line_;
  cr_ended_block_ = false;
  size_t size = static_cast<size_t>(end - begin);
  for (const char* p = static_cast<const char*>(std::memchr(begin, '\n', size)); p != nullptr;
       p = static_cast<const char*>(std::memchr(p + 1, '\n', static_cast<size_t>(end - p - 1)))) {
    ++line_;
  }
  for (const char* p = static_cast<const char*>(std::memchr(begin, '\r', size)); p != nullptr;
       p = static_cast<const char*>(std::memchr(p + 1, '\r', static_cast<size_t>(end - p - 1)))) {
    if (p + 1 == end || p[1] != '\n') ++line_;
    if (p + 1 == end) {
      cr_ended_block_ = end == end_;
      break;
    }
  }
}

bool CsvReader::Next(std::vector<std::string>& fields, int& line) {
  scratch_.Clear();
  if (!NextInto(scratch_)) return false;
  fields.resize(scratch_.cells(0));
  for (size_t i = 0; i < fields.size(); ++i) fields[i].assign(scratch_.cell(0, i));
  line = scratch_.line(0);
  return true;
}

bool CsvReader::NextInto(CsvRecords& records) {
  records_ = &records;
  int start_line = line_;
  size_t first_cell = records.cell_ends_.size();
  bool in_record = false;
  // A cell runs until the next one begins or the record ends; its end is
  // noted then.
  auto begin_field = [&] {
    if (in_record) records.cell_ends_.push_back(records.text_.size());
    in_record = true;
  };
  auto finish = [&] {
    records.cell_ends_.push_back(records.text_.size());
    records.record_ends_.push_back(records.cell_ends_.size());
    records.lines_.push_back(start_line);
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
        // The record cut off by the end of the input: nothing of it is kept.
        records.text_.resize(records.CellBegin(first_cell));
        records.cell_ends_.resize(first_cell);
        return false;
      }
      if (state == State::kRecordStart || state == State::kSkipLf) return false;
      ended_without_line_end_ = true;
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
        Append(at_, stop);
        at_ = stop;
        if (at_ < end_) state_ = State::kFieldEnd;
        break;
      }
      case State::kQuoted: {
        const void* quote = std::memchr(at_, '"', static_cast<size_t>(end_ - at_));
        const char* stop = quote == nullptr ? end_ : static_cast<const char*>(quote);
        CountLines(at_, stop);
        Append(at_, stop);
        at_ = stop;
        if (quote != nullptr) {
          ++at_;
          state_ = State::kQuoteInQuoted;
        }
        break;
      }
      case State::kQuoteInQuoted:
        if (*at_ == '"') {
          Append('"');  // a doubled quote stands for one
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
