/*
 * Takes the folder's lock in a loop that goes round again for as long as another run holds it and
 * the user chooses Retry.
 */
#include "run/folder_lock.h"

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include "base/error.h"

namespace refyears {
namespace {

std::string ThisFolder() {
  std::error_code failed;
  const std::string path = std::filesystem::current_path(failed).string();
  // The path is used just for the message, so "." will do.
  return failed ? std::string(".") : path;
}

}  // namespace

void FolderLock::Hold() {
  CallLevel level("HOLDFOLDER", 0);
  for (;;) {
    folder_ = LockFolder(".");
    if (folder_.is_open() || errno != EWOULDBLOCK) return;
    RaiseError(FolderInUse(ThisFolder()));  // Retry comes back here; Quit ends the run
  }
}

}  // namespace refyears
