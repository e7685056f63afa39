#include "storage/locked_file.h"

#include <cerrno>

#include "base/error.h"

namespace refyears {

std::unique_ptr<LockedFile> LockedFile::Open(const std::string& path, bool create) {
  FileDescriptor fd = OpenLocked(path, create, 0644);
  if (!fd.is_open()) return nullptr;
  return std::unique_ptr<LockedFile>(new LockedFile(path, std::move(fd)));
}

size_t LockedFile::ReadAt(uint64_t offset, char* data, size_t n) {
  size_t done = 0;
  RetryWhileAsked(
      [&] {
        const Transfer read = ReadFullAt(fd_.get(), offset + done, data + done, n - done);
        done += read.done;
        return read.error;
      },
      [&](int code) { return ReadError(path_, subcode::kRead, code); });
  return done;
}

void LockedFile::WriteAt(uint64_t offset, const char* data, size_t n) {
  size_t done = 0;
  RetryWhileAsked(
      [&] {
        const Transfer written = WriteFullAt(fd_.get(), offset + done, data + done, n - done);
        done += written.done;
        return written.error;
      },
      [&](int code) { return WriteError(path_, subcode::kWrite, code); });
}

void LockedFile::Truncate(uint64_t size) {
  RetryWhileAsked([&] { return TruncateFile(fd_.get(), size); },
                  [&](int code) { return WriteError(path_, subcode::kWrite, code); });
}

uint64_t LockedFile::Size() const { return FileLength(fd_.get()); }

}  // namespace refyears
