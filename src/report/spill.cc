#include "report/spill.h"

#include <cerrno>
#include <cstring>
#include <vector>

namespace refyears::report {

namespace {
constexpr size_t kBuffer = 256 << 10;
}

SpillWriter::~SpillWriter() {
  if (file_ != nullptr) std::fclose(file_);
}

bool SpillWriter::Open(const std::string& path, std::string* error) {
  path_ = path;
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) {
    *error = path + ": cannot create the temporary file: " + std::strerror(errno);
    return false;
  }
  std::setvbuf(file_, nullptr, _IOFBF, kBuffer);
  return true;
}

void SpillWriter::Add(int rpy, int py, std::string_view text) {
  if (failed_) return;
  const size_t length = text.size() > 0xFFFF ? 0xFFFF : text.size();
  const unsigned char head[6] = {
      static_cast<unsigned char>(rpy),    static_cast<unsigned char>(rpy >> 8),
      static_cast<unsigned char>(py),     static_cast<unsigned char>(py >> 8),
      static_cast<unsigned char>(length), static_cast<unsigned char>(length >> 8)};
  if (std::fwrite(head, 1, 6, file_) != 6 || std::fwrite(text.data(), 1, length, file_) != length) {
    failed_ = true;
  }
}

bool SpillWriter::Close(std::string* error) {
  if (file_ == nullptr) return true;
  const int saved = errno;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (failed_ || !closed) {
    *error = path_ + ": cannot write the temporary file: " + std::strerror(errno ? errno : saved);
    return false;
  }
  return true;
}

bool ReadSpill(const std::string& path,
               const std::function<void(int rpy, int py, std::string_view text)>& visit,
               std::string* error) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    *error = path + ": cannot read the temporary file: " + std::strerror(errno);
    return false;
  }
  std::setvbuf(file, nullptr, _IOFBF, kBuffer);
  std::string text;
  unsigned char head[6];
  bool ok = true;
  for (;;) {
    const size_t got = std::fread(head, 1, 6, file);
    if (got == 0) break;
    const size_t length = head[4] | head[5] << 8;
    text.resize(length);
    if (got != 6 || std::fread(text.data(), 1, length, file) != length) {
      ok = false;
      break;
    }
    visit(head[0] | head[1] << 8, head[2] | head[3] << 8, text);
  }
  if (std::ferror(file)) ok = false;
  std::fclose(file);
  if (!ok) *error = path + ": the temporary file is cut short";
  return ok;
}

}  // namespace refyears::report
