#include "storage/locked_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "storage/error.h"

namespace refyears {

bool LockExclusively(int fd) {
  int result;
  do {
    result = flock(fd, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result != 0) return false;
  struct flock whole = {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  whole.l_start = 0;
  whole.l_len = 0;  // to the end of the file, however long it grows
  if (fcntl(fd, F_OFD_SETLK, &whole) != 0) {
    if (errno == EACCES || errno == EAGAIN) errno = EWOULDBLOCK;
    return false;
  }
  return true;
}

std::unique_ptr<LockedFile> LockedFile::Open(const std::string& path, bool create) {
  int flags = O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0);
  int fd;
  do {
    fd = ::open(path.c_str(), flags, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return nullptr;

  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    errno = EISDIR;
    return nullptr;
  }
  if (!LockExclusively(fd)) {
    int saved = errno;
    ::close(fd);
    errno = saved;
    return nullptr;
  }
  return std::unique_ptr<LockedFile>(new LockedFile(path, fd));
}

LockedFile::~LockedFile() { ::close(fd_); }  // closing releases both locks

size_t LockedFile::ReadAt(uint64_t offset, char* data, size_t n) {
  size_t done = 0;
  while (done < n) {
    ssize_t r = pread(fd_, data + done, n - done, static_cast<off_t>(offset + done));
    if (r > 0) {
      done += static_cast<size_t>(r);
    } else if (r == 0) {
      break;
    } else if (errno != EINTR) {
      if (RaiseError(ReadError(path_, 1010, errno)) != Choice::kRetry) break;
    }
  }
  return done;
}

void LockedFile::WriteAt(uint64_t offset, const char* data, size_t n) {
  size_t done = 0;
  while (done < n) {
    ssize_t w = pwrite(fd_, data + done, n - done, static_cast<off_t>(offset + done));
    if (w > 0) {
      done += static_cast<size_t>(w);
    } else if (w < 0 && errno == EINTR) {
      continue;
    } else {
      // A short write of 0 bytes means the disk (or the file-size limit) is full.
      int code = (w == 0) ? ENOSPC : errno;
      if (RaiseError(WriteError(path_, 1011, code)) != Choice::kRetry) return;
    }
  }
}

void LockedFile::Truncate(uint64_t size) {
  while (ftruncate(fd_, static_cast<off_t>(size)) != 0) {
    if (errno == EINTR) continue;
    if (RaiseError(WriteError(path_, 1011, errno)) != Choice::kRetry) return;
  }
}

uint64_t LockedFile::Size() const {
  struct stat st;
  if (fstat(fd_, &st) != 0) return 0;
  return static_cast<uint64_t>(st.st_size);
}

}  // namespace refyears
