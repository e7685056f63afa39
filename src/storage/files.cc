#include "storage/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>

#include "storage/locked_file.h"

namespace refyears {
namespace {

int last_error = 0;

// Records the outcome of a primitive for FERROR.
void Succeeded() { last_error = 0; }
void Failed(int errno_value) { last_error = errno_value; }

// The descriptor of a handle, or -1 for one that cannot be a descriptor.
int Descriptor(FileHandle h) { return h < 0 || h > INT_MAX ? -1 : static_cast<int>(h); }

int OpenRetrying(const std::string& name, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(name.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

void CloseKeepingErrno(int fd) {
  int saved = errno;
  ::close(fd);
  errno = saved;
}

}  // namespace

FileHandle FOPEN(const std::string& name) {
  int fd = OpenRetrying(name, O_RDONLY);
  if (fd < 0) {
    Failed(errno);
    return -1;
  }
  // A folder opens for reading on Linux but holds no bytes to read.
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    Failed(EISDIR);
    return -1;
  }
  Succeeded();
  return fd;
}

FileHandle FCREATE(const std::string& name) {
  // Truncated only once the locks are held, so that a file another program
  // holds is left as it is.
  int fd = OpenRetrying(name, O_RDWR | O_CREAT, 0666);
  if (fd < 0 || !LockExclusively(fd)) {
    int saved = errno;
    if (fd >= 0) ::close(fd);
    Failed(saved);
    return -1;
  }
  // Only a regular file has bytes to drop; a device such as /dev/null opens as it is.
  struct stat st;
  int result = fstat(fd, &st);
  if (result == 0 && S_ISREG(st.st_mode)) {
    do {
      result = ftruncate(fd, 0);
    } while (result != 0 && errno == EINTR);
  }
  if (result != 0) {
    Failed(errno);
    CloseKeepingErrno(fd);
    return -1;
  }
  Succeeded();
  return fd;
}

int FERASE(const std::string& name) {
  if (::unlink(name.c_str()) != 0) {
    Failed(errno);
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
  size_t wanted = n <= 0                                     ? 0
                  : static_cast<uint64_t>(n) < buffer.size() ? static_cast<size_t>(n)
                                                             : buffer.size();
  size_t done = 0;
  while (done < wanted) {
    ssize_t got = ::read(fd, buffer.data() + done, wanted - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // Bytes already read stay read; a failure before any byte reads 0.
      if (done == 0) {
        Failed(errno);
        return 0;
      }
      break;
    }
    if (got == 0) break;  // the end of the file
    done += static_cast<size_t>(got);
  }
  Succeeded();
  return static_cast<int64_t>(done);
}

int64_t FWRITE(FileHandle h, std::string_view s) { return FWRITE(h, s, LEN(s)); }

int64_t FWRITE(FileHandle h, std::string_view s, int64_t n) {
  int fd = Descriptor(h);
  if (fd < 0) {
    Failed(EBADF);
    return 0;
  }
  size_t wanted = n <= 0                                ? 0
                  : static_cast<uint64_t>(n) < s.size() ? static_cast<size_t>(n)
                                                        : s.size();
  size_t done = 0;
  while (done < wanted) {
    ssize_t put = ::write(fd, s.data() + done, wanted - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) {
      Failed(errno);
      return static_cast<int64_t>(done);
    }
    if (put == 0) {  // no progress and no error: treat as a full device
      Failed(ENOSPC);
      return static_cast<int64_t>(done);
    }
    done += static_cast<size_t>(put);
  }
  Succeeded();
  return static_cast<int64_t>(done);
}

void FCLOSE(FileHandle h) {
  int fd = Descriptor(h);
  if (fd < 0) return;
  // Not retried on EINTR: Linux releases the descriptor in any case.
  if (::close(fd) != 0 && errno != EINTR) {
    Failed(errno);
    return;
  }
  Succeeded();
}

int FERROR() { return last_error; }

}  // namespace refyears
