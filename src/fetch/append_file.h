// A JSON Lines file that grows by whole calls: each call's works are written
// at once and synced before the state counts them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/file.h"

namespace refyears::fetch {

class AppendFile {
 public:
  // Opens (creating) `path` and cuts it to the `keep` bytes the state counts,
  // dropping what a stopped fetch left beyond. False with `error` when it
  // cannot be opened or is shorter than `keep` (changed since).
  bool Open(const std::string& path, uint64_t keep, std::string& error);
  // Writes `bytes` at the end and syncs them; false with `error`.
  bool Append(std::string_view bytes, std::string& error);
  uint64_t size() const { return size_; }

 private:
  FileDescriptor file_;
  std::string path_;
  uint64_t size_ = 0;
};

}  // namespace refyears::fetch
