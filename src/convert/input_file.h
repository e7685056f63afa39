// An input read once, from its first byte to its last, so that a pipe, a FIFO
// or /dev/stdin converts as well as a file: its first bytes (the head) are
// read when it is opened, to tell its format, and Read() hands them out first.
// An input compressed with gzip (told by its first two bytes, whatever its
// name) is decompressed on the way; head() and Read() give the decompressed
// bytes.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "base/file.h"
#include "convert/convert_error.h"

namespace refyears::convert {

class InputFile {
 public:
  static constexpr size_t kHeadSize = 64 * 1024;

  // Opens `path` and reads its head. Throws ConvertError.
  explicit InputFile(const std::string& path);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // The first bytes of the input (up to kHeadSize; fewer only when the input
  // is shorter), for telling its format.
  std::string_view head() const { return head_; }
  // The next bytes, from the start of the input on, head included: up to
  // `size`, 0 at the end. Throws ConvertError when the input cannot be read
  // or its compressed data is damaged or cut off.
  size_t Read(char* data, size_t size);

  const std::string& path() const { return path_; }
  bool compressed() const { return inflater_ != nullptr; }
  // The file that was opened, to tell an output that would replace it.
  const FileIdentity& identity() const { return identity_; }
  // False for a pipe, a FIFO, a device: what can be read only once.
  bool is_regular() const { return regular_; }
  // The size of a buffer that reads the input in blocks of at most `largest`
  // bytes: smaller for a file on disk (not compressed) that is shorter, which
  // it still reads in one block, so that a small input costs a small buffer.
  size_t BlockSize(size_t largest) const;

 private:
  class Inflater;
  size_t ReadBody(char* data, size_t size);

  std::string path_;
  FileDescriptor fd_;
  FileIdentity identity_;
  bool regular_ = false;
  std::string head_;
  size_t head_given_ = 0;  // bytes of the head that Read() handed out
  bool ended_ = false;     // the end of the input was read
  std::unique_ptr<Inflater> inflater_;
};

}  // namespace refyears::convert
