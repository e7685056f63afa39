// A file-size limit for the life of the object, standing in for a full disk:
// a write past it fails with EFBIG (SIGXFSZ is ignored meanwhile). It holds
// for every thread of the process.
#pragma once

#include <sys/resource.h>

#include <csignal>

namespace refyears::testing {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old_);
    struct rlimit limit = old_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, old_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  // Room again, before the object goes.
  void Lift() { setrlimit(RLIMIT_FSIZE, &old_); }

 private:
  struct rlimit old_;
  void (*old_handler_)(int);
};

}  // namespace refyears::testing
