// The memo file (.dbt) of a table: texts of any length in 512-byte blocks.
//
// Block 0, the header:
//   OFFSET SIZE DESCRIPTION
//        0    4 number of the next free block (1 in a new file)
//        4    4 block size, 512
//        8    8 "Harbour" and 0x00, the mark of the format's driver
//       16  496 zero
//
// A memo text of L bytes starts at the start of the next free block and is
// followed by 0x1A 0x1A. It is given as many blocks as the text and both 0x1A
// bytes need, ceil((L + 2) / 512), so that the pair is never overwritten by
// the next memo and every reader finds it. A replaced text is stored anew;
// its old blocks are not used again. The file ends after the last 0x1A 0x1A.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "storage/locked_file.h"

namespace refyears {

class MemoFile {
 public:
  static constexpr uint32_t kBlockSize = 512;

  // Creates the file anew (one header block). nullptr with errno set on failure.
  static std::unique_ptr<MemoFile> Create(const std::string& path);
  // Opens an existing memo file. nullptr with errno set on failure.
  static std::unique_ptr<MemoFile> Open(const std::string& path);
  ~MemoFile();

  // Stores a non-empty text and returns the number of its first block.
  uint32_t Write(std::string_view text);
  // The text of the memo at `block`: its bytes up to the first 0x1A.
  std::string Read(uint32_t block);
  // Writes back the buffered texts and the header. Safe to call twice.
  void Close();

 private:
  explicit MemoFile(std::unique_ptr<LockedFile> file) : file_(std::move(file)) {}
  void Flush();
  void WriteHeader();

  std::unique_ptr<LockedFile> file_;
  uint32_t next_free_ = 1;
  bool changed_ = false;
  std::string pending_;  // bytes not yet written, starting at pending_offset_
  uint64_t pending_offset_ = 0;
  std::string cache_;  // bytes read ahead, starting at cache_offset_
  uint64_t cache_offset_ = 0;
};

}  // namespace refyears
