// Reads back the CSV files the report wrote (RFC 4180, CR LF), one record at a
// time through a large buffer, so that a file of millions of rows is never
// held whole. A record is taken whole first and split only where its fields
// are wanted, so that rows passed over cost a scan for their line end.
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
  // The next record as it stands in the file, without its line end (a line
  // end within quotes belongs to the record); false at the end of the file.
  bool NextRecord(std::string* record);
  // The next record's fields, unquoted; false at the end of the file.
  bool Next(std::vector<std::string>* fields);
  // False with *error set when reading failed.
  bool Close(std::string* error);

  // The first `most` fields of a record, unquoted (all of them by default).
  static void Split(std::string_view record, std::vector<std::string>* fields,
                    size_t most = static_cast<size_t>(-1));

 private:
  bool Fill();
  std::string path_;
  std::FILE* file_ = nullptr;
  std::vector<char> buffer_;
  size_t at_ = 0, end_ = 0;
  std::string record_;
};

}  // namespace refyears::report
