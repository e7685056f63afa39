// The bytes of an input, plain or gzip-compressed (told from the first two
// bytes), for the readers that take the input as a stream of bytes: the JSON
// records of OpenAlex and Crossref.
#pragma once

#include <memory>
#include <string>

#include "convert/file_io.h"

namespace refyears::convert {

class ByteSource {
 public:
  // Reads from `file`, which must be at its start.
  explicit ByteSource(InputFile& file);
  ~ByteSource();
  ByteSource(const ByteSource&) = delete;
  ByteSource& operator=(const ByteSource&) = delete;

  // Reads up to `size` bytes; 0 at the end. Throws ConvertError naming the
  // file when it cannot be read or its compressed data is damaged.
  size_t Read(char* data, size_t size);
  const std::string& path() const { return file_.path(); }
  bool compressed() const { return inflater_ != nullptr; }

 private:
  struct Inflater;
  size_t ReadRaw(char* data, size_t size);  // the file's bytes, the peeked ones first
  size_t Inflate(char* data, size_t size);

  InputFile& file_;
  std::string peeked_;  // the first bytes, read to tell the compression
  size_t peeked_at_ = 0;
  std::unique_ptr<Inflater> inflater_;
};

// The decompressed head of `path`, up to `size` bytes (the first bytes of a
// plain file).
std::string ReadHead(const std::string& path, size_t size);

}  // namespace refyears::convert
