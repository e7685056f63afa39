// All file access of the converter, on the project's file layer (base/file.h):
// a buffered reader of an input, its lines, and an output written to a
// temporary file beside its target and renamed onto it only when complete. A
// failure throws ConvertError naming the file.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "convert/cut_ranges.h"

namespace refyears::convert {

// A failure that ends the conversion; what() names the file and the cause.
class ConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class InputFile {
 public:
  explicit InputFile(const std::string& path);  // throws ConvertError
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Reads up to `size` bytes; 0 at the end. Throws ConvertError on a read error.
  size_t Read(char* data, size_t size);
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int fd_ = -1;
};

// Lines of an input whatever their ends (LF, CR LF or CR), without the line
// end; a UTF-8 byte-order mark at the start of any line is dropped, since
// concatenated exports carry one per part.
class LineReader {
 public:
  explicit LineReader(InputFile& file);
  bool Next(std::string& line);
  int line_number() const { return line_number_; }  // of the line last returned

 private:
  bool Fill();
  InputFile& file_;
  std::unique_ptr<char[]> buffer_;
  size_t begin_ = 0, end_ = 0;
  bool eof_ = false;
  bool skip_lf_ = false;  // the last line ended in CR: an LF that follows belongs to it
  int line_number_ = 0;
};

// Writes go out in 1 MiB blocks on a thread of their own, so that copying the
// bytes into the kernel overlaps with making the next ones: while one block
// is being written the next fills.
class OutputFile {
 public:
  // Creates a temporary file in the folder of `path`.
  explicit OutputFile(const std::string& path);
  ~OutputFile();  // removes the temporary file unless committed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void Write(std::string_view bytes);
  // Bytes written so far: where the next Write lands.
  uint64_t size() const { return size_; }
  // Takes bytes already written out of the file; done when it is committed.
  void Cut(ByteRange range) { cuts_.push_back(range); }
  // Flushes and puts the file in place: replaces an existing file only when
  // `replace` is set, else fails if the target exists.
  void Commit(bool replace);
  const std::string& path() const { return path_; }

 private:
  void Flush();        // hands the buffer to the writing thread
  void WaitWritten();  // until it wrote all; throws its failure
  void RunWriter();
  void StopWriter();

  std::string path_;
  std::string temp_path_;
  int fd_ = -1;
  std::string buffer_;
  bool committed_ = false;
  uint64_t size_ = 0;
  std::vector<ByteRange> cuts_;

  std::thread writer_;
  std::mutex mutex_;
  std::condition_variable handed_;   // a block is waiting, or the writer stops
  std::condition_variable written_;  // the writer is done with its block
  std::string writing_;              // the block being written
  bool has_block_ = false;
  bool stopping_ = false;
  int write_error_ = 0;
};

bool PathExists(const std::string& path);

// The folder part of a path ("." for a bare name) joined with `name`.
std::string Beside(const std::string& path, const std::string& name);

}  // namespace refyears::convert
