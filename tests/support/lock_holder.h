// Another program holding a file locked, for as long as the object lives:
// flock(1) for a flock(2) lock, or a small Python program for a
// process-associated fcntl lock. The constructor returns once the lock is
// held; the destructor ends the holder's whole process group.
#pragma once

#include <string>

namespace refyears::testing {

class LockHolder {
 public:
  enum class Kind { kFlock, kFcntl };
  // `file` is relative to the working directory; `seconds` bounds the hold.
  LockHolder(const std::string& file, Kind kind, int seconds = 30);
  ~LockHolder();
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  bool held() const { return held_; }

 private:
  std::string pid_file_;
  bool held_ = false;
};

}  // namespace refyears::testing
