// A file of the table engine, held open for reading and writing with both
// kinds of exclusive lock Linux has: flock(2) and an open-file-description
// fcntl lock over the whole file. Another program holding either kind makes
// the opening fail with EWOULDBLOCK (DOS error 32).
//
// Reads and writes are positioned (pread/pwrite). A failed write raises the
// engine's "Write error" naming the file, so that Retry can repeat it; a failed
// read raises "Read error".
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/file.h"

namespace refyears {

class LockedFile {
 public:
  // Opens `path` (creating it when `create`, without truncating before the
  // locks are held) and takes both locks. nullptr with errno set on failure.
  static std::unique_ptr<LockedFile> Open(const std::string& path, bool create);
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;

  const std::string& path() const { return path_; }
  // Reads up to n bytes at `offset`; returns the count read (short at the end).
  size_t ReadAt(uint64_t offset, char* data, size_t n);
  void WriteAt(uint64_t offset, const char* data, size_t n);
  void Truncate(uint64_t size);
  // Leaves the file empty, by a new file under its name where it has bytes
  // (see EmptyFile); a failure raises the write error.
  void Empty();
  uint64_t Size() const;
  // See ReserveSpace (base/file.h).
  bool Reserve(uint64_t length) { return ReserveSpace(fd_.get(), length); }

 private:
  LockedFile(std::string path, FileDescriptor fd) : path_(std::move(path)), fd_(std::move(fd)) {}
  std::string path_;
  FileDescriptor fd_;  // closing releases both locks
};

}  // namespace refyears
