/*
 * Streams CSV records from a file through one refillable buffer: NextRecord cuts out a raw record,
 * calling Fill whenever the buffer runs dry, and Split unquotes its fields. Open must succeed
 * before anything is read. The end of the file and a read error look alike until Close, which
 * tells them apart.
 */
#include "report/csv_reader.h"

#include <algorithm>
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
  // Fill asks fread for buffer_.size() bytes, so with an unsized buffer the file would look empty.
  buffer_.resize(1 << 20);
  return true;
}

bool CsvRecords::Fill() {
  end_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
  at_ = 0;
  return end_ > 0;
}

bool CsvRecords::NextRecord(std::string* record) {
  record->clear();
  // quoted holds the parity of the quotes seen so far in the record, across refills and lines. A
  // doubled quote flips it twice, so it needs no special case.
  bool any = false, quoted = false;
  for (;;) {
    if (at_ == end_ && !Fill()) break;
    any = true;
    const char* begin = buffer_.data() + at_;
    const char* stop = buffer_.data() + end_;
    const char* line_end = static_cast<const char*>(std::memchr(begin, '\n', stop - begin));
    const char* piece_end = line_end != nullptr ? line_end : stop;
    // Quotes open and close; a line end counts only outside them.
    quoted ^= (std::count(begin, piece_end, '"') % 2) != 0;
    record->append(begin, piece_end);
    at_ = static_cast<size_t>(piece_end - buffer_.data());
    if (line_end == nullptr) continue;
    ++at_;  // the LF
    if (!quoted) break;
    record->push_back('\n');
  }
  // Only the final CR goes; a CR LF inside quotes is kept whole.
  if (!record->empty() && record->back() == '\r') record->pop_back();
  return any;
}

void CsvRecords::Split(std::string_view record, std::vector<std::string>* fields, size_t most) {
  fields->clear();
  size_t i = 0;
  while (fields->size() < most) {
    std::string& field = fields->emplace_back();
    if (i < record.size() && record[i] == '"') {
      ++i;
      for (;;) {
        const size_t quote = record.find('"', i);
        if (quote == std::string_view::npos) {
          field.append(record.substr(i));
          i = record.size();
          break;
        }
        field.append(record.substr(i, quote - i));
        i = quote + 1;
        if (i < record.size() && record[i] == '"') {
          field.push_back('"');
          ++i;
          continue;
        }
        break;
      }
      // Anything up to the comma after a closing quote is kept as it stands.
      const size_t comma = record.find(',', i);
      field.append(record.substr(i, comma == std::string_view::npos ? record.npos : comma - i));
      i = comma;
    } else {
      const size_t comma = record.find(',', i);
      field.assign(record.substr(i, comma == std::string_view::npos ? record.npos : comma - i));
      i = comma;
    }
    // A comma at the very end leads to one more round, which adds the empty last field: "a," gives
    // two fields.
    if (i == std::string_view::npos) break;
    ++i;  // the comma
  }
}

bool CsvRecords::Next(std::vector<std::string>* fields) {
  if (!NextRecord(&record_)) return false;
  Split(record_, fields);
  return true;
}

bool CsvRecords::Close(std::string* error) {
  // The error flag goes with the stream, so it is read before fclose.
  const bool failed = file_ != nullptr && std::ferror(file_) != 0;
  if (file_ != nullptr) std::fclose(file_);
  // Keeps the destructor from closing the stream again.
  file_ = nullptr;
  if (failed) *error = path_ + ": cannot be read back";
  return !failed;
}

}  // namespace refyears::report
