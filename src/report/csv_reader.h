// Reads back the CSV files the report wrote (RFC 4180, CR LF), one record at a
// time through a large buffer, so that a file of millions of rows is never
// held whole.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace refyears::report {

class CsvRecords {
 public:
  CsvRecords() = default;
  ~CsvRecords();
  CsvRecords(const CsvRecords&) = delete;
  CsvRecords& operator=(const CsvRecords&) = delete;

  bool Open(const std::string& path, std::string* error);
  // The next record's fields, unquoted; false at the end of the file.
  bool Next(std::vector<std::string>* fields);
  // False with *error set when reading failed.
  bool Close(std::string* error);

 private:
  int Get();
  std::string path_;
  std::FILE* file_ = nullptr;
  std::vector<char> buffer_;
  size_t at_ = 0, end_ = 0;
};

}  // namespace refyears::report
