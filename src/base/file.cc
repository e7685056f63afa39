#include "base/file.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>

namespace refyears {
namespace {

// Repeats a system call while it is interrupted by a signal.
template <typename Call>
auto Restarting(Call call) {
  for (;;) {
    auto result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
}

// The loop shared by every transfer: `step(done)` moves some of the rest and
// returns the bytes moved, 0 or -1 with errno. `zero_is_end` tells a read's
// end of file from a write that moved nothing (a full disk).
template <typename Step>
Transfer Loop(size_t n, bool zero_is_end, Step step) {
  Transfer transfer;
  while (transfer.done < n) {
    const ssize_t moved = Restarting([&] { return step(transfer.done); });
    if (moved > 0) {
      transfer.done += static_cast<size_t>(moved);
    } else if (moved == 0) {
      if (!zero_is_end) transfer.error = ENOSPC;
      break;
    } else {
      transfer.error = errno;
      break;
    }
  }
  return transfer;
}

}  // namespace

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) reset(other.release());
  return *this;
}

int FileDescriptor::release() { return std::exchange(fd_, -1); }

void FileDescriptor::reset(int fd) {
  if (fd_ >= 0) {
    const int saved = errno;
    ::close(fd_);
    errno = saved;
  }
  fd_ = fd;
}

int FileDescriptor::Close() {
  if (fd_ < 0) return 0;
  const int fd = release();
  // Not retried on EINTR: Linux releases the descriptor in any case.
  if (::close(fd) != 0 && errno != EINTR) return errno;
  return 0;
}

FileDescriptor OpenFile(const std::string& path, int flags, mode_t mode) {
  return FileDescriptor(Restarting([&] { return ::open(path.c_str(), flags | O_CLOEXEC, mode); }));
}

FileDescriptor OpenForReading(const std::string& path) {
  FileDescriptor file = OpenFile(path, O_RDONLY);
  // A folder opens for reading on Linux but holds no bytes to read.
  if (file.is_open() && IsFolder(file.get())) {
    file.reset();
    errno = EISDIR;
  }
  return file;
}

FileDescriptor OpenLocked(const std::string& path, bool create, mode_t mode) {
  FileDescriptor file = OpenFile(path, O_RDWR | (create ? O_CREAT : 0), mode);
  if (!file.is_open()) return file;
  int failure = 0;
  if (IsFolder(file.get())) {
    failure = EISDIR;
  } else if (!LockExclusively(file.get())) {
    failure = errno;
  }
  if (failure != 0) {
    file.reset();
    errno = failure;
  }
  return file;
}

FileDescriptor LockFolder(const std::string& path) {
  FileDescriptor folder = OpenFile(path, O_RDONLY | O_DIRECTORY);
  if (!folder.is_open()) return folder;
  if (Restarting([&] { return flock(folder.get(), LOCK_EX | LOCK_NB); }) != 0) {
    const int failure = errno;
    folder.reset();
    errno = failure;
  }
  return folder;
}

bool LockExclusively(int fd) {
  if (Restarting([fd] { return flock(fd, LOCK_EX | LOCK_NB); }) != 0) return false;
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

Transfer ReadFull(int fd, char* data, size_t n) {
  return Loop(n, true, [&](size_t done) { return ::read(fd, data + done, n - done); });
}

Transfer ReadSome(int fd, char* data, size_t n) {
  Transfer transfer;
  const ssize_t got = Restarting([&] { return ::read(fd, data, n); });
  if (got < 0) {
    transfer.error = errno;
  } else {
    transfer.done = static_cast<size_t>(got);
  }
  return transfer;
}

bool WaitReadable(int fd, int timeout_ms) {
  pollfd p{fd, POLLIN, 0};
  return Restarting([&] { return poll(&p, 1, timeout_ms); }) != 0;
}

Transfer WriteFull(int fd, const char* data, size_t n) {
  return Loop(n, false, [&](size_t done) { return ::write(fd, data + done, n - done); });
}

Transfer ReadFullAt(int fd, uint64_t offset, char* data, size_t n) {
  return Loop(n, true, [&](size_t done) {
    return pread(fd, data + done, n - done, static_cast<off_t>(offset + done));
  });
}

Transfer WriteFullAt(int fd, uint64_t offset, const char* data, size_t n) {
  return Loop(n, false, [&](size_t done) {
    return pwrite(fd, data + done, n - done, static_cast<off_t>(offset + done));
  });
}

StopSignalsHeld::StopSignalsHeld() {
  sigset_t stops;
  sigemptyset(&stops);
  for (int stop : {SIGHUP, SIGINT, SIGTERM}) sigaddset(&stops, stop);
  pthread_sigmask(SIG_BLOCK, &stops, &saved_);
}

StopSignalsHeld::~StopSignalsHeld() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }

namespace {

// A new empty file that has taken over `path` from `held`, the file open
// there, with its mode (and, where allowed, its owner) and, when `locked`,
// both locks; not open when the name could not be moved safely, and then
// nothing has changed.
FileDescriptor ReplacementFor(const struct stat& held, const std::string& path, bool locked) {
  struct stat named;
  if (lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode) || named.st_dev != held.st_dev ||
      named.st_ino != held.st_ino || held.st_nlink != 1) {
    return FileDescriptor();
  }
  std::string name = path + ".XXXXXX";  // beside it, so that rename(2) can move it there
  const StopSignalsHeld until_renamed;
  FileDescriptor fresh(Restarting([&] { return mkostemp(name.data(), O_CLOEXEC); }));
  if (!fresh.is_open()) return fresh;
  // The same mode and owner, or no replacement (a file of another owner that
  // this program may write but not give away is emptied in place).
  bool ready = fchmod(fresh.get(), held.st_mode & 07777) == 0;
  if (ready && (held.st_uid != geteuid() || held.st_gid != getegid())) {
    ready = fchown(fresh.get(), held.st_uid, held.st_gid) == 0;
  }
  ready = ready && (!locked || LockExclusively(fresh.get()));
  if (!ready || ::rename(name.c_str(), path.c_str()) != 0) {
    ::unlink(name.c_str());
    return FileDescriptor();
  }
  return fresh;
}

}  // namespace

int EmptyFile(FileDescriptor& file, const std::string& path, bool locked) {
  struct stat held;
  if (fstat(file.get(), &held) != 0) return errno;
  if (S_ISREG(held.st_mode)) {
    if (held.st_size == 0) return 0;
    if (FileDescriptor fresh = ReplacementFor(held, path, locked); fresh.is_open()) {
      file = std::move(fresh);  // the old file and its locks go only now
      return 0;
    }
  }
  return TruncateFile(file.get(), 0);
}

int TruncateFile(int fd, uint64_t size) {
  if (Restarting([&] { return ftruncate(fd, static_cast<off_t>(size)); }) != 0) return errno;
  return 0;
}

bool ReserveSpace(int fd, uint64_t length) {
  struct rlimit limit;
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0) return false;
  if (limit.rlim_cur != RLIM_INFINITY && length > limit.rlim_cur) return false;
  const uint64_t held = FileLength(fd);
  if (length <= held) return true;
  // Not even tried without the room for it: a failed fallocate may have
  // taken blocks before it gave up.
  struct statvfs disk;
  if (fstatvfs(fd, &disk) != 0 ||
      static_cast<uint64_t>(disk.f_bavail) * disk.f_frsize < length - held) {
    return false;
  }
  if (Restarting([&] {
        return fallocate(fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(held),
                         static_cast<off_t>(length - held));
      }) == 0) {
    return true;
  }
  // What was taken before the failure goes back: cutting a file at its own
  // length frees the blocks held past it.
  TruncateFile(fd, held);
  return false;
}

bool IdentifyFile(int fd, FileIdentity& identity) {
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  identity.device = st.st_dev;
  identity.inode = st.st_ino;
  identity.length = static_cast<uint64_t>(st.st_size);
  identity.changed_seconds = st.st_mtim.tv_sec;
  identity.changed_nanoseconds = st.st_mtim.tv_nsec;
  return true;
}

uint64_t FileLength(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return 0;
  return static_cast<uint64_t>(st.st_size);
}

bool IsRegularFile(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

bool IsFolder(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
}

int RemoveFile(const std::string& path) { return ::unlink(path.c_str()) != 0 ? errno : 0; }

}  // namespace refyears
