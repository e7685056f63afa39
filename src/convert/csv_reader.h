// A streaming reader of RFC 4180 CSV: quoted cells with commas, doubled
// quotes and line breaks inside, cells of many megabytes, rows ended by LF,
// CR LF or CR. It holds one record at a time and scans with memchr, so that
// reading costs little more than copying the bytes.
//
// Lenient where exports are sloppy: a quote inside an unquoted cell is kept
// as a character, and text after a closing quote is appended to the cell.
// Empty lines are skipped.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "convert/file_io.h"

namespace refyears::convert {

class CsvReader {
 public:
  explicit CsvReader(InputFile& file);

  // The next record; false at the end. `line` is the line where it starts.
  bool Next(std::vector<std::string>& fields, int& line);

  // Set when the input ended inside a quoted cell: the last record was cut
  // off and not returned. `malformed_line` is where it started.
  bool ended_in_open_quote() const { return open_quote_at_end_; }
  int malformed_line() const { return malformed_line_; }

 private:
  enum class State {
    kRecordStart,    // no field of a record yet
    kFieldStart,     // a field begun, none of its bytes read
    kUnquoted,       // inside an unquoted field
    kQuoted,         // inside a quoted field
    kQuoteInQuoted,  // a quote read inside a quoted field: doubled or closing
    kFieldEnd,       // after a field's bytes, before its comma or line end
    kSkipLf,         // after a CR that ended a row: an LF here belongs to it
  };

  bool Fill();
  void CountLines(const char* begin, const char* end);

  InputFile& file_;
  std::unique_ptr<char[]> buffer_;
  const char* at_ = nullptr;
  const char* end_ = nullptr;
  bool at_start_ = true;
  bool eof_ = false;
  bool open_quote_at_end_ = false;
  int malformed_line_ = 0;
  int line_ = 1;
  State state_ = State::kRecordStart;
};

}  // namespace refyears::convert
