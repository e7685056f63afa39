// A streaming reader of RFC 4180 CSV (quoted cells with commas, quotes and
// line breaks inside, cells of many megabytes) on top of libcsv. It holds one
// record at a time.
#pragma once

#include <csv.h>

#include <memory>
#include <string>
#include <vector>

#include "convert/file_io.h"

namespace refyears::convert {

class CsvReader {
 public:
  explicit CsvReader(InputFile& file);
  ~CsvReader();
  CsvReader(const CsvReader&) = delete;
  CsvReader& operator=(const CsvReader&) = delete;

  // The next record; false at the end. `line` is the line where it starts.
  bool Next(std::vector<std::string>& fields, int& line);

  // Set when the input ended inside a quoted cell: the last record was cut
  // off and not returned. `malformed_line` is where it started.
  bool ended_in_open_quote() const { return open_quote_at_end_; }
  int malformed_line() const { return malformed_line_; }

 private:
  static void OnField(void* data, size_t size, void* self);
  static void OnRow(int terminator, void* self);
  bool FeedMore();

  InputFile& file_;
  csv_parser parser_;
  std::unique_ptr<char[]> buffer_;
  size_t begin_ = 0, end_ = 0;
  bool at_start_ = true;
  bool finished_ = false;
  bool open_quote_at_end_ = false;
  int malformed_line_ = 0;
  int line_ = 1;            // line being fed
  int row_start_line_ = 1;  // line where the record being read starts
  bool row_started_ = false;

  std::vector<std::string> row_;
  size_t row_size_ = 0;
  bool row_ready_ = false;
  int ready_line_ = 0;
};

}  // namespace refyears::convert
