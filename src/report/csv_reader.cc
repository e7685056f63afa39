#include "report/csv_reader.h"

#include <cerrno>
#include <cstring>

namespace refyears::report {

CsvRecords::~CsvRecords() {
  if (file_ != nullptr) std::fclose(file_);
}

bool CsvRecords::Open(const std::string& path, std::string* error) {
  path_ = path;
  file_ = std::fopen(path.c_str(), "rb");
  if (file_ == nullptr) {
    *error = path + ": cannot be read back: " + std::strerror(errno);
    return false;
  }
  buffer_.resize(1 << 20);
  return true;
}

int CsvRecords::Get() {
  if (at_ == end_) {
    end_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
    at_ = 0;
    if (end_ == 0) return EOF;
  }
  return static_cast<unsigned char>(buffer_[at_++]);
}

bool CsvRecords::Next(std::vector<std::string>* fields) {
  int c = Get();
  if (c == EOF) return false;
  // The strings of the last record are reused: no allocation per field.
  size_t count = 0;
  auto field = [&]() -> std::string& {
    if (count == fields->size()) fields->emplace_back();
    std::string& f = (*fields)[count];
    return f;
  };
  field().clear();
  bool quoted = false;
  for (; c != EOF; c = Get()) {
    if (quoted) {
      if (c != '"') {
        field().push_back(static_cast<char>(c));
        continue;
      }
      const int next = Get();
      if (next == '"') {
        field().push_back('"');
        continue;
      }
      quoted = false;
      if (next == EOF) break;
      c = next;  // the byte after the closing quote, taken as unquoted
    }
    if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      ++count;
      field().clear();
    } else if (c == '\n') {
      break;
    } else if (c != '\r') {
      field().push_back(static_cast<char>(c));
    }
  }
  fields->resize(count + 1);
  return true;
}

bool CsvRecords::Close(std::string* error) {
  const bool failed = file_ != nullptr && std::ferror(file_) != 0;
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  if (failed) *error = path_ + ": cannot be read back";
  return !failed;
}

}  // namespace refyears::report
