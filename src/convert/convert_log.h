// convert-log.csv: every change the converter had to make, one row each:
//   input,line,change
// `line` is the line of the input where the record starts. Written to a
// temporary file and put in place beside the output, together with it, when the
// run succeeds.
#pragma once

#include <string>

#include "convert/file_io.h"

namespace refyears::convert {

class ConvertLog {
 public:
  explicit ConvertLog(const std::string& path);
  void Add(const std::string& input, int line, const std::string& change);
  OutputFile& file() { return file_; }
  long rows() const { return rows_; }

 private:
  OutputFile file_;
  long rows_ = 0;
};

// A CSV cell: quoted, with every quote doubled.
std::string CsvCell(const std::string& text);

}  // namespace refyears::convert
