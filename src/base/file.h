// The one layer over the operating system's file calls: every other module
// opens, reads, writes, locks and closes files through it. Each call retries
// on EINTR and reports a failure as an errno value, never by raising an
// error: what a failure means to the run is for the caller to say.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace refyears {

// An open file descriptor, closed when the object goes (also when Quit
// unwinds). Closing keeps errno as it was.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() { reset(); }
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const { return fd_; }
  bool is_open() const { return fd_ >= 0; }
  int release();
  // Closes the descriptor held (if any) and holds `fd`.
  void reset(int fd = -1);
  // Closes now and reports the outcome: errno of a failed close (EINTR counts
  // as closed, since Linux releases the descriptor in any case), 0 when done.
  int Close();

 private:
  int fd_ = -1;
};

// The outcome of a transfer: the bytes moved, and the errno that stopped it
// (0 when all were moved, or the end of the file was reached first).
struct Transfer {
  size_t done = 0;
  int error = 0;
};

// open(2) with O_CLOEXEC; invalid with errno set on failure.
FileDescriptor OpenFile(const std::string& path, int flags, mode_t mode = 0666);
// Opens for reading only; a folder fails with EISDIR.
FileDescriptor OpenForReading(const std::string& path);
// Opens for reading and writing (created with `mode` when `create`) and takes
// both exclusive locks without truncating anything. A folder fails with
// EISDIR, a file another program holds with EWOULDBLOCK.
FileDescriptor OpenLocked(const std::string& path, bool create, mode_t mode);

// Opens the folder `path` for reading and takes an exclusive flock(2) on it
// without waiting (a folder takes no fcntl write lock). Invalid with errno
// EWOULDBLOCK when another process holds it, or the errno of the opening.
FileDescriptor LockFolder(const std::string& path);

// Takes both kinds of exclusive lock Linux has without waiting: flock(2) and
// an open-file-description fcntl lock over the whole file, however long it
// grows. False with errno EWOULDBLOCK when another program holds either.
bool LockExclusively(int fd);

// Reads until n bytes are read, the end of the file, or a failure.
Transfer ReadFull(int fd, char* data, size_t n);
// One read of at most n bytes (EINTR retried): what a stream reader needs.
Transfer ReadSome(int fd, char* data, size_t n);
// Waits up to `timeout_ms` for `fd` to be readable; true also when a read
// would report an error or a hang-up, false when nothing came in time.
bool WaitReadable(int fd, int timeout_ms);
// Writes all n bytes or stops at a failure; a write that moves nothing
// counts as a full disk (ENOSPC).
Transfer WriteFull(int fd, const char* data, size_t n);
// The same at a position of the file (pread/pwrite), the file offset untouched.
Transfer ReadFullAt(int fd, uint64_t offset, char* data, size_t n);
Transfer WriteFullAt(int fd, uint64_t offset, const char* data, size_t n);

// Holds SIGHUP, SIGINT and SIGTERM back from the calling thread while it
// lives; one sent meanwhile takes effect when it goes. Around a step that a
// stop must not cut in two (a new file named beside a table until it takes
// the table's name), and around the start of a thread, which inherits the
// mask, so that such a signal always goes to a thread that holds it back
// only for such a step.
class StopSignalsHeld {
 public:
  StopSignalsHeld();
  ~StopSignalsHeld();
  StopSignalsHeld(const StopSignalsHeld&) = delete;
  StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;

 private:
  sigset_t saved_;
};

// Leaves `file`, open at `path` for reading and writing, empty; the errno of
// a failure, 0 when done. A file that is empty already is left untouched. A
// regular file with bytes is replaced: a new empty file of the same mode,
// holding the same locks when `locked`, takes over the name by rename(2) and
// `file` then holds it; the old file, held until the name has moved, goes
// with it. Emptying a file in place would make ext4 write all the new bytes
// to the disk when the file is closed. Where the name cannot be moved (the
// file has further names, `path` is a link, the folder takes no new file),
// and for a file that is not regular, the file is truncated in place. A
// stop signal never leaves the new file beside the table (see above).
int EmptyFile(FileDescriptor& file, const std::string& path, bool locked);
// What tells one state of a file from another: the file itself, its length
// and the time of its last change.
struct FileIdentity {
  uint64_t device = 0, inode = 0, length = 0;
  int64_t changed_seconds = 0, changed_nanoseconds = 0;
  bool operator==(const FileIdentity&) const = default;
};
// False when the file cannot be told (fstat(2) fails).
bool IdentifyFile(int fd, FileIdentity& identity);
// Holds disk space for `file` to grow to `length` bytes without changing its
// length (fallocate(2), FALLOC_FL_KEEP_SIZE), so that writes up to there
// cannot fail for want of space. False when that cannot be promised: the
// process's file-size limit is lower, the disk has not the room, or the file
// system cannot hold space; nothing stays held then.
bool ReserveSpace(int fd, uint64_t length);
// ftruncate(2); the errno of a failure, 0 when done.
int TruncateFile(int fd, uint64_t size);
// The file's length, 0 when it cannot be told.
uint64_t FileLength(int fd);
bool IsRegularFile(int fd);
bool IsFolder(int fd);
// unlink(2); the errno of a failure, 0 when done.
int RemoveFile(const std::string& path);

}  // namespace refyears
