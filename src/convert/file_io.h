// All file access of the converter, on the project's file layer (base/file.h):
// the input read once (input_file.h), its lines, and outputs written to
// temporary files beside their targets and put in place together only when
// all are complete. A failure throws ConvertError naming the file.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/file.h"
#include "convert/convert_error.h"
#include "convert/cut_ranges.h"
#include "convert/input_file.h"

namespace refyears::convert {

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
  size_t block_size_;
  std::unique_ptr<char[]> buffer_;
  size_t begin_ = 0, end_ = 0;
  bool eof_ = false;
  bool skip_lf_ = false;  // the last line ended in CR: an LF that follows belongs to it
  int line_number_ = 0;
};

struct Placement;

// Writes go out in 1 MiB blocks on a thread of their own, so that copying the
// bytes into the kernel overlaps with making the next ones: while one block
// is being written the next fills.
class OutputFile {
 public:
  // Creates a temporary file in the folder of `path`; it is removed when the
  // object goes uncommitted, and by a signal (see RemoveTemporariesOnSignals).
  explicit OutputFile(const std::string& path);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void Write(std::string_view bytes);
  // Bytes written so far: where the next Write lands.
  uint64_t size() const { return size_; }
  // Takes bytes already written out of the file; done when it is finished.
  void Cut(ByteRange range) { cuts_.push_back(range); }
  // Writes out what is buffered, takes the cut ranges out and closes the
  // temporary file.
  void Finish();
  const std::string& path() const { return path_; }

 private:
  friend void CommitTogether(const std::vector<Placement>& placements);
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

// An output to put in place: with `replace`, an existing file of its name is
// replaced, else such a file is refused ("exists; use --force").
struct Placement {
  OutputFile* file;
  bool replace;
};

// Finishes every file, then puts them in place all or none: when one cannot
// be put in place, those placed before are taken back and the files they
// replaced restored. Signals wait until it is done.
void CommitTogether(const std::vector<Placement>& placements);

// Refuses (throws) a target that an output may not replace: anything but a
// regular file (a folder, a device, a FIFO, a symbolic link), and any of the
// `inputs` under another name. A missing target is fine.
void CheckReplaceable(const std::string& path, const std::vector<FileIdentity>& inputs);

// Makes SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGPIPE remove the temporary
// files of the outputs before they end the program as they would have, and
// makes a write beyond the file-size limit a failed write.
void RemoveTemporariesOnSignals();

bool PathExists(const std::string& path);

// The folder part of a path ("." for a bare name) joined with `name`.
std::string Beside(const std::string& path, const std::string& name);

}  // namespace refyears::convert
