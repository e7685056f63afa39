// The work records of a JSON input, one at a time, without holding the input
// whole: simdjson parses one record, so the input is cut into records first.
// Read are:
//   a JSON array of records:           [{…}, {…}]
//   an OpenAlex API page:              {"meta": {…}, "results": [{…}, …]}
//   a Crossref API page or data file:  {"message": {…, "items": [{…}, …]}},
//                                      {"items": [{…}, …]}
//   records one after another, JSON Lines above all: {…}\n{…}\n
// The cutting follows strings and nesting only; the records themselves are
// checked by simdjson when they are parsed.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "convert/file_io.h"

namespace refyears::convert {

class JsonRecords {
 public:
  explicit JsonRecords(InputFile& source);
  ~JsonRecords();

  // The next record's bytes, followed in memory by at least
  // kJsonPadding readable bytes (what simdjson needs); false at the end.
  // The view is valid until the next call. Throws ConvertError naming the
  // file and line when the input ends inside a record or holds something
  // other than records.
  bool Next(std::string_view& record);
  // The line of the input where the last record returned starts.
  int line() const { return record_line_; }

  static constexpr size_t kJsonPadding = 64;

 private:
  bool Fill();  // reads more bytes, keeping those still needed; false at the end
  bool NextLine(std::string_view& record);
  bool NextScanned(std::string_view& record);
  void Fail(const std::string& cause) const;

  InputFile& source_;
  std::unique_ptr<char[]> buffer_;
  size_t capacity_ = 0;
  size_t at_ = 0;  // scanning position
  size_t end_ = 0;
  bool eof_ = false;
  int line_ = 1;  // line at `at_`
  int record_line_ = 0;

  // The scanner's state between fills.
  enum class Mode { kStart, kScan, kLines } mode_ = Mode::kStart;
  int depth_ = 0;
  bool in_string_ = false;
  bool escaped_ = false;
  int record_depth_ = 0;    // depth of the record being read
  int records_depth_ = -1;  // depth of the objects of an open array of records, -1 when none
  bool in_record_ = false;  // between a record's "{" and its "}"
  size_t record_begin_ = 0;
  bool first_value_ = true;  // the first value at the top has not ended
  bool first_has_newline_ = false;
  // The keys of the top-level object and of its "message" object, outside
  // records, which tell a wrapper: the last string read and the key at depth 1 and 2.
  std::string last_string_;
  std::string keys_[3];
  size_t string_begin_ = 0;
};

}  // namespace refyears::convert
