// Temporary files that hold the references of a group of cited years between
// the pass over cr and the grouping of their works, when the years of the
// range do not fit in memory at once. Each record: cited year, citing year,
// text length (16 bits each), the citing paper's number (64 bits; all
// little-endian), the text.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "report/output_file.h"

namespace refyears::report {

class SpillWriter {
 public:
  bool Open(const std::string& path, std::string* error) {
    return file_.Open(path, error, 256 << 10);  // many are open at once
  }
  void Add(int rpy, int py, uint64_t paper, std::string_view text);
  bool Close(std::string* error) { return file_.Close(error); }

 private:
  OutputFile file_;
};

// Reads the records of a spill file in the order written.
using SpillVisitor = std::function<void(int rpy, int py, uint64_t paper, std::string_view text)>;
bool ReadSpill(const std::string& path, const SpillVisitor& visit, std::string* error);

}  // namespace refyears::report
