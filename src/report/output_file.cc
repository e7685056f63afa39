/*
 * Collects small writes in memory and passes them on in large pieces. The first error stays in
 * errno_, so that later writes do nothing and Close can report it. Open has to come first and
 * Close last: the destructor does not flush, so bytes still buffered without Close are lost.
 */
#include "report/output_file.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

namespace refyears::report {

OutputFile::~OutputFile() = default;

bool OutputFile::Open(const std::string& path, std::string* error, size_t buffer_size) {
  path_ = path;
  errno_ = 0;
  buffer_.clear();
  file_ = OpenFile(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!file_.is_open()) {
    *error = path + ": cannot create the file: " + std::strerror(errno);
    return false;
  }
  buffer_size_ = buffer_size;
  buffer_.reserve(buffer_size_);
  return true;
}

void OutputFile::Flush() {
  if (errno_ == 0 && !buffer_.empty()) {
    const Transfer t = WriteFull(file_.get(), buffer_.data(), buffer_.size());
    if (t.error != 0) errno_ = t.error;
  }
  buffer_.clear();
}

void OutputFile::Write(std::string_view bytes) {
  if (!file_.is_open() || errno_ != 0 || bytes.empty()) return;
  if (buffer_.size() + bytes.size() > buffer_size_) Flush();
  // The buffer is empty at this point, so a piece as large as the whole buffer can go straight to
  // the file without overtaking earlier bytes.
  if (bytes.size() >= buffer_size_) {
    const Transfer t = WriteFull(file_.get(), bytes.data(), bytes.size());
    if (t.error != 0) errno_ = t.error;
    return;
  }
  buffer_.append(bytes);
}

bool OutputFile::Close(std::string* error) {
  if (!file_.is_open()) return errno_ == 0;
  Flush();
  const int closed = file_.Close();
  // An earlier write error outranks the one from closing.
  if (errno_ == 0) errno_ = closed;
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
