#include "report/output_file.h"

#include <cerrno>
#include <cstring>

namespace refyears::report {

namespace {
constexpr size_t kBufferSize = 1 << 20;
}

OutputFile::~OutputFile() {
  if (file_ != nullptr) std::fclose(file_);
}

bool OutputFile::Open(const std::string& path, std::string* error) {
  path_ = path;
  errno_ = 0;
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) {
    *error = path + ": cannot create the file: " + std::strerror(errno);
    return false;
  }
  std::setvbuf(file_, nullptr, _IOFBF, kBufferSize);
  return true;
}

void OutputFile::Write(std::string_view bytes) {
  if (file_ == nullptr || errno_ != 0 || bytes.empty()) return;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
    errno_ = errno != 0 ? errno : EIO;
  }
}

bool OutputFile::Close(std::string* error) {
  if (file_ == nullptr) return errno_ == 0;
  if (std::fflush(file_) != 0 && errno_ == 0) errno_ = errno != 0 ? errno : EIO;
  if (std::fclose(file_) != 0 && errno_ == 0) errno_ = errno != 0 ? errno : EIO;
  file_ = nullptr;
  if (errno_ != 0) {
    *error = path_ + ": cannot write the file: " + std::strerror(errno_);
    return false;
  }
  return true;
}

bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string* error) {
  OutputFile file;
  if (!file.Open(path, error)) return false;
  file.Write(bytes);
  return file.Close(error);
}

}  // namespace refyears::report
