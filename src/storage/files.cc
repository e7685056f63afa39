#include "storage/files.h"

#include <cerrno>
#include <climits>
#include <cstdint>

#include "base/file.h"

namespace refyears {
namespace {

int last_error = 0;

// Records the outcome of a primitive for FERROR.
void Succeeded() { last_error = 0; }
void Failed(int errno_value) { last_error = errno_value; }

// The descriptor of a handle, or -1 for one that cannot be a descriptor.
int Descriptor(FileHandle h) { return h < 0 || h > INT_MAX ? -1 : static_cast<int>(h); }

// The bytes of a transfer: n, but never less than 0 nor more than the buffer holds.
size_t Wanted(int64_t n, size_t available) {
  return n <= 0 ? 0 : static_cast<uint64_t>(n) < available ? static_cast<size_t>(n) : available;
}

}  // namespace

FileHandle FOPEN(const std::string& name) {
  FileDescriptor file = OpenForReading(name);
  if (!file.is_open()) {
    Failed(errno);
    return -1;
  }
  Succeeded();
  return file.release();
}

FileHandle FCREATE(const std::string& name) {
  // Truncated only once the locks are held, so that a file another program
  // holds is left as it is.
  FileDescriptor file = OpenLocked(name, /*create=*/true, 0666);
  if (!file.is_open()) {
    Failed(errno);
    return -1;
  }
  // Only a regular file has bytes to drop; a device such as /dev/null opens as it is.
  if (IsRegularFile(file.get())) {
    if (const int failure = EmptyFile(file, name, /*locked=*/true); failure != 0) {
      Failed(failure);
      return -1;
    }
  }
  Succeeded();
  return file.release();
}

int FERASE(const std::string& name) {
  if (const int failure = RemoveFile(name); failure != 0) {
    Failed(failure);
    return -1;
  }
  Succeeded();
  return 0;
}

int64_t FREAD(FileHandle h, Text& buffer, int64_t n) {
  int fd = Descriptor(h);
  if (fd < 0) {
    Failed(EBADF);
    return 0;
  }
  // Never past the buffer, whatever n says: the buffer keeps its length.
  const Transfer read = ReadFull(fd, buffer.data(), Wanted(n, buffer.size()));
  // Bytes already read stay read; a failure before any byte reads 0.
  if (read.error != 0 && read.done == 0) {
    Failed(read.error);
    return 0;
  }
  Succeeded();
  return static_cast<int64_t>(read.done);
}

int64_t FWRITE(FileHandle h, std::string_view s) { return FWRITE(h, s, LEN(s)); }

int64_t FWRITE(FileHandle h, std::string_view s, int64_t n) {
  int fd = Descriptor(h);
  if (fd < 0) {
    Failed(EBADF);
    return 0;
  }
  const Transfer written = WriteFull(fd, s.data(), Wanted(n, s.size()));
  if (written.error != 0) {
    Failed(written.error);
  } else {
    Succeeded();
  }
  return static_cast<int64_t>(written.done);
}

void FCLOSE(FileHandle h) {
  int fd = Descriptor(h);
  if (fd < 0) return;
  if (const int failure = FileDescriptor(fd).Close(); failure != 0) {
    Failed(failure);
    return;
  }
  Succeeded();
}

int FERROR() { return last_error; }

}  // namespace refyears
