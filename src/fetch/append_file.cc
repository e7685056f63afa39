/*
 * Keeps a file whose valid length is size_, not whatever the disk happens to hold. Open sets that
 * length from the caller's count and must succeed before Append, which writes at that offset and
 * advances it only after the sync.
 */
#include "fetch/append_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace refyears::fetch {

bool AppendFile::Open(const std::string& path, uint64_t keep, std::string& error) {
  path_ = path;
  file_ = OpenFile(path, O_RDWR | O_CREAT, 0644);
  if (!file_.is_open()) {
    error = path + ": cannot be opened (" + std::strerror(errno) + ")";
    return false;
  }
  if (!IsRegularFile(file_.get())) {
    error = path + ": not a regular file";
    return false;
  }
  const uint64_t length = FileLength(file_.get());
  // With keep 700, a file of 650 bytes has lost counted data and is refused, while one of 750 is
  // cut to 700.
  if (length < keep) {
    error = path + ": holds " + std::to_string(length) + " bytes, fewer than the " +
            std::to_string(keep) +
            " the fetch state counts (the file was changed): fetch again into a new folder";
    return false;
  }
  if (length > keep) {
    const int failure = TruncateFile(file_.get(), keep);
    if (failure != 0) {
      error = path + ": cannot be cut back to its last whole call (" + std::strerror(failure) + ")";
      return false;
    }
  }
  // Set only once the file has exactly this length.
  size_ = keep;
  return true;
}

bool AppendFile::Append(std::string_view bytes, std::string& error) {
  Transfer written = WriteFullAt(file_.get(), size_, bytes.data(), bytes.size());
  int failure = written.error;
  if (failure == 0 && fdatasync(file_.get()) != 0) failure = errno;
  if (failure != 0) {
    error = path_ + ": cannot be written (" + std::strerror(failure) + ")";
    // What was written in part is dropped; the state never counted it.
    TruncateFile(file_.get(), size_);
    return false;
  }
  size_ += bytes.size();
  return true;
}

}  // namespace refyears::fetch
