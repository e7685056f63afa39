// One run per folder. A run holds an exclusive lock on its working folder
// itself (flock on the folder, so no file is added to it) from its start to
// its end, after the tables are closed. A second run that finds the folder
// held asks through the default error handling (Quit or Retry) before it
// touches any file.
#pragma once

#include "base/file.h"

namespace refyears {

class FolderLock {
 public:
  // Takes the lock on the current folder, asking again while another run
  // holds it; Quit ends the run as every failure does. A folder that cannot
  // be opened for reading, or a file system without locks, is used unlocked.
  void Hold();

 private:
  FileDescriptor folder_;  // the lock goes with the descriptor
};

}  // namespace refyears
