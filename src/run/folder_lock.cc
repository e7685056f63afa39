#include "run/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include "storage/error.h"

namespace refyears {
namespace {

constexpr int kFolderInUse = 2020;
constexpr int kSharingViolation = 32;

std::string ThisFolder() {
  std::error_code failed;
  std::string path = std::filesystem::current_path(failed).string();
  return failed ? std::string(".") : path;
}

Error FolderInUse(const std::string& folder) {
  Error error;
  error.subsystem = "BASE";
  error.subcode = kFolderInUse;
  error.description = "Another run is using the folder";
  error.filename = folder;
  error.os_code = kSharingViolation;
  error.can_retry = true;
  return error;
}

}  // namespace

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

void FolderLock::Hold() {
  CallLevel level("HOLDFOLDER", 0);
  int fd;
  do {
    fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return;
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      fd_ = fd;
      return;
    }
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) break;
    RaiseError(FolderInUse(ThisFolder()));  // Retry comes back here; Quit ends the run
  }
  ::close(fd);
}

}  // namespace refyears
