#include "convert/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "base/file.h"

namespace refyears::convert {

namespace {

constexpr size_t kBlockSize = 1 << 20;

std::string Cause(int error) { return std::strerror(error); }
std::string Cause() { return Cause(errno); }

}  // namespace

InputFile::InputFile(const std::string& path) : path_(path) {
  FileDescriptor fd = OpenForReading(path);
  if (!fd.is_open()) {
    if (errno == EISDIR) throw ConvertError(path + ": is a folder, not an export file");
    throw ConvertError(path + ": cannot open: " + Cause());
  }
  fd_ = fd.release();
}

InputFile::~InputFile() {
  if (fd_ >= 0) FileDescriptor{fd_}.reset();
}

size_t InputFile::Read(char* data, size_t size) {
  Transfer read = ReadSome(fd_, data, size);
  if (read.error != 0) throw ConvertError(path_ + ": cannot read: " + Cause(read.error));
  return read.done;
}

LineReader::LineReader(InputFile& file) : file_(file), buffer_(new char[kBlockSize]) {}

bool LineReader::Fill() {
  if (eof_) return false;
  if (begin_ > 0) {
    std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  size_t got = file_.Read(buffer_.get() + end_, kBlockSize - end_);
  if (got == 0) eof_ = true;
  end_ += got;
  return got > 0;
}

bool LineReader::Next(std::string& line) {
  line.clear();
  bool any = false;
  while (true) {
    if (begin_ == end_ && !Fill()) {
      if (!any) return false;
      break;
    }
    if (skip_lf_) {
      skip_lf_ = false;
      if (buffer_[begin_] == '\n') {
        ++begin_;
        continue;
      }
    }
    const char* start = buffer_.get() + begin_;
    size_t available = end_ - begin_;
    const char* stop = start;
    const char* limit = start + available;
    while (stop < limit && *stop != '\n' && *stop != '\r') ++stop;
    line.append(start, stop - start);
    any = true;
    begin_ += stop - start;
    if (stop < limit) {
      skip_lf_ = *stop == '\r';
      ++begin_;
      break;
    }
    if (begin_ == end_) begin_ = end_ = 0;
  }
  ++line_number_;
  if (line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
  return true;
}

OutputFile::OutputFile(const std::string& path) : path_(path) {
  std::string pattern = Beside(path, ".refyears-convert-XXXXXX");
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  fd_ = ::mkstemp(name.data());
  if (fd_ < 0) throw ConvertError(path + ": cannot create a file in its folder: " + Cause());
  temp_path_ = name.data();
  ::fchmod(
      fd_, 0644 & ~[] {
        mode_t mask = ::umask(0);
        ::umask(mask);
        return mask;
      }());
  buffer_.reserve(kBlockSize);
}

OutputFile::~OutputFile() {
  StopWriter();
  if (fd_ >= 0) FileDescriptor{fd_}.reset();
  if (!committed_ && !temp_path_.empty()) RemoveFile(temp_path_);
}

void OutputFile::Write(std::string_view bytes) {
  size_ += bytes.size();
  if (buffer_.size() + bytes.size() > kBlockSize) Flush();
  if (bytes.size() >= kBlockSize) {
    buffer_.assign(bytes);
    Flush();
    return;
  }
  buffer_.append(bytes);
}

void OutputFile::Flush() {
  if (buffer_.empty()) return;
  if (!writer_.joinable()) writer_ = std::thread([this] { RunWriter(); });
  std::unique_lock<std::mutex> lock(mutex_);
  written_.wait(lock, [this] { return !has_block_; });
  if (write_error_ != 0) throw ConvertError(path_ + ": cannot write: " + Cause(write_error_));
  std::swap(buffer_, writing_);  // the writer left `writing_` empty, with its capacity
  has_block_ = true;
  lock.unlock();
  handed_.notify_one();
}

void OutputFile::WaitWritten() {
  std::unique_lock<std::mutex> lock(mutex_);
  written_.wait(lock, [this] { return !has_block_; });
  if (write_error_ != 0) throw ConvertError(path_ + ": cannot write: " + Cause(write_error_));
}

void OutputFile::RunWriter() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    handed_.wait(lock, [this] { return has_block_ || stopping_; });
    if (!has_block_) return;
    lock.unlock();
    // After a failure nothing more is written; the owner throws it.
    Transfer written{};
    if (write_error_ == 0) written = WriteFull(fd_, writing_.data(), writing_.size());
    writing_.clear();
    lock.lock();
    if (written.error != 0 && write_error_ == 0) write_error_ = written.error;
    has_block_ = false;
    written_.notify_all();
  }
}

void OutputFile::StopWriter() {
  if (!writer_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  handed_.notify_all();
  writer_.join();
}

void OutputFile::Commit(bool replace) {
  Flush();
  WaitWritten();
  StopWriter();
  if (!cuts_.empty()) {
    if (int error = CutRanges(fd_, size_, cuts_); error != 0) {
      throw ConvertError(path_ + ": cannot write: " + Cause(error));
    }
  }
  FileDescriptor closing(fd_);
  fd_ = -1;
  if (int error = closing.Close(); error != 0) {
    throw ConvertError(path_ + ": cannot write: " + Cause(error));
  }
  if (replace) {
    if (::rename(temp_path_.c_str(), path_.c_str()) != 0) {
      throw ConvertError(path_ + ": cannot put the file in place: " + Cause());
    }
  } else {
    // link() refuses an existing target, so a file that appeared meanwhile is
    // never overwritten.
    if (::link(temp_path_.c_str(), path_.c_str()) != 0) {
      if (errno == EEXIST) throw ConvertError(path_ + ": exists; use --force to replace it");
      throw ConvertError(path_ + ": cannot put the file in place: " + Cause());
    }
    RemoveFile(temp_path_);
  }
  committed_ = true;
}

bool PathExists(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

std::string Beside(const std::string& path, const std::string& name) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return name;
  return path.substr(0, slash + 1) + name;
}

}  // namespace refyears::convert
