// One file of the report, written through a large buffer. Write errors are
// kept and reported once, by Close, with the file's name and the cause.
#pragma once

#include <string>
#include <string_view>

#include "base/file.h"

namespace refyears::report {

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // False with *error set when the file cannot be created.
  bool Open(const std::string& path, std::string* error, size_t buffer_size = 1 << 20);
  void Write(std::string_view bytes);
  // Flushes and closes; false with *error naming the file and the cause.
  bool Close(std::string* error);

 private:
  void Flush();

  std::string path_;
  FileDescriptor file_;
  std::string buffer_;
  size_t buffer_size_ = 0;
  int errno_ = 0;  // the first write error
};

// Writes `bytes` as the whole file `path`.
bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string* error);

}  // namespace refyears::report
