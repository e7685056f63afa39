#include "convert/csv_reader.h"

#include <cstring>

namespace refyears::convert {

namespace {
constexpr size_t kBlockSize = 1 << 20;
// libcsv grows a cell's buffer by this step; a large one keeps cells of many
// megabytes from being copied over and over.
constexpr size_t kCellGrowth = 1 << 20;
// libcsv's parser state "inside a field" (FIELD_BEGUN in libcsv.c; the state
// field is part of its public struct). With `quoted` set at the end of the
// input, a quoted cell was never closed.
constexpr int kInsideField = 2;
}  // namespace

CsvReader::CsvReader(InputFile& file) : file_(file), buffer_(new char[kBlockSize]) {
  if (csv_init(&parser_, CSV_APPEND_NULL) != 0) {
    throw ConvertError(file.path() + ": cannot start the CSV reader");
  }
  csv_set_blk_size(&parser_, kCellGrowth);
}

CsvReader::~CsvReader() { csv_free(&parser_); }

void CsvReader::OnField(void* data, size_t size, void* self_pointer) {
  auto* self = static_cast<CsvReader*>(self_pointer);
  if (!self->row_started_) {
    self->row_started_ = true;
    self->row_start_line_ = self->line_;
  }
  if (self->row_size_ == self->row_.size()) self->row_.emplace_back();
  std::string& field = self->row_[self->row_size_++];
  if (data == nullptr) {
    field.clear();
  } else {
    field.assign(static_cast<const char*>(data), size);
  }
}

void CsvReader::OnRow(int, void* self_pointer) {
  auto* self = static_cast<CsvReader*>(self_pointer);
  self->row_ready_ = true;
  self->ready_line_ = self->row_started_ ? self->row_start_line_ : self->line_;
  self->row_started_ = false;
}

// Feeds the parser up to and including the next line-end byte, so that at
// most one record completes per call and the line count stays exact.
bool CsvReader::FeedMore() {
  if (begin_ == end_) {
    begin_ = end_ = 0;
    end_ = file_.Read(buffer_.get(), kBlockSize);
    if (end_ == 0) return false;
    if (at_start_) {
      at_start_ = false;
      if (end_ >= 3 && std::memcmp(buffer_.get(), "\xEF\xBB\xBF", 3) == 0) begin_ = 3;
    }
  }
  const char* start = buffer_.get() + begin_;
  size_t available = end_ - begin_;
  const char* stop = start;
  while (stop < start + available && *stop != '\n' && *stop != '\r') ++stop;
  size_t size = stop - start;
  bool line_end = stop < start + available;
  if (line_end) ++size;
  if (csv_parse(&parser_, start, size, OnField, OnRow, this) != size) {
    throw ConvertError(file_.path() + ": line " + std::to_string(line_) +
                       ": CSV reader failed: " + csv_strerror(csv_error(&parser_)));
  }
  begin_ += size;
  if (line_end) {
    bool lf_follows = *stop == '\r' && begin_ < end_ && buffer_[begin_] == '\n';
    if (!lf_follows) ++line_;
  }
  return true;
}

bool CsvReader::Next(std::vector<std::string>& fields, int& line) {
  row_ready_ = false;
  row_size_ = 0;
  while (!row_ready_) {
    if (finished_) return false;
    if (!FeedMore()) {
      finished_ = true;
      int start = row_started_ ? row_start_line_ : line_;
      if (parser_.pstate == kInsideField && parser_.quoted) {
        open_quote_at_end_ = true;
        malformed_line_ = start;
        return false;
      }
      csv_fini(&parser_, OnField, OnRow, this);
      if (!row_ready_) return false;
    }
  }
  fields.resize(row_size_);
  for (size_t i = 0; i < row_size_; ++i) fields[i].swap(row_[i]);
  line = ready_line_;
  return true;
}

}  // namespace refyears::convert
