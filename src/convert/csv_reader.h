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
#include <string_view>
#include <vector>

#include "convert/file_io.h"

namespace refyears::convert {

// Records kept together in one buffer, so that reading a record costs no
// allocation per cell: the cells of all records follow each other in `text`.
class CsvRecords {
 public:
  size_t size() const { return record_ends_.size(); }
  bool empty() const { return record_ends_.empty(); }
  size_t bytes() const { return text_.size(); }  // of the cells, without quotes
  size_t cells(size_t record) const { return FirstCell(record + 1) - FirstCell(record); }
  std::string_view cell(size_t record, size_t index) const;
  int line(size_t record) const { return lines_[record]; }
  void DropLast();
  void Reserve(size_t bytes, size_t cells, size_t records);
  void Clear();

 private:
  friend class CsvReader;
  size_t FirstCell(size_t record) const { return record == 0 ? 0 : record_ends_[record - 1]; }
  size_t CellBegin(size_t cell) const { return cell == 0 ? 0 : cell_ends_[cell - 1]; }

  std::string text_;
  std::vector<size_t> cell_ends_;    // end of each cell in text_
  std::vector<size_t> record_ends_;  // end of each record in cell_ends_
  std::vector<int> lines_;           // line where each record starts
};

class CsvReader {
 public:
  explicit CsvReader(InputFile& file);

  // The next record; false at the end. `line` is the line where it starts.
  bool Next(std::vector<std::string>& fields, int& line);
  // The next record appended to `records`; false at the end.
  bool NextInto(CsvRecords& records);

  // Set when the input ended inside a quoted cell: the last record was cut
  // off and not returned. `malformed_line` is where it started.
  bool ended_in_open_quote() const { return open_quote_at_end_; }
  int malformed_line() const { return malformed_line_; }
  // Set when the record last returned ended with the input, not with a line
  // end: a file cut off in its last record ends so.
  bool ended_without_line_end() const { return ended_without_line_end_; }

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
  void Append(const char* begin, const char* end) { records_->text_.append(begin, end); }
  void Append(char c) { records_->text_ += c; }
  void CountLines(const char* begin, const char* end);

  InputFile& file_;
  size_t block_size_;
  std::unique_ptr<char[]> buffer_;
  const char* at_ = nullptr;
  const char* end_ = nullptr;
  bool at_start_ = true;
  bool eof_ = false;
  bool open_quote_at_end_ = false;
  bool ended_without_line_end_ = false;
  bool cr_ended_block_ = false;  // the last quoted bytes counted ended the block in CR
  int malformed_line_ = 0;
  int line_ = 1;
  State state_ = State::kRecordStart;
  CsvRecords* records_ = nullptr;  // where NextInto puts the cells
  CsvRecords scratch_;             // for Next
};

}  // namespace refyears::convert
