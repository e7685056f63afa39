#include "convert/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace refyears::convert {

namespace {

constexpr size_t kBlockSize = 1 << 20;

std::string Cause() { return std::strerror(errno); }

}  // namespace

InputFile::InputFile(const std::string& path) : path_(path) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) throw ConvertError(path + ": cannot open: " + Cause());
  struct stat info;
  if (::fstat(fd_, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    throw ConvertError(path + ": is a folder, not an export file");
  }
}

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

size_t InputFile::Read(char* data, size_t size) {
  while (true) {
    ssize_t got = ::read(fd_, data, size);
    if (got >= 0) return static_cast<size_t>(got);
    if (errno != EINTR) throw ConvertError(path_ + ": cannot read: " + Cause());
  }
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
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !temp_path_.empty()) ::unlink(temp_path_.c_str());
}

void OutputFile::Write(std::string_view bytes) {
  if (buffer_.size() + bytes.size() > kBlockSize) Flush();
  if (bytes.size() >= kBlockSize) {
    buffer_.assign(bytes);
    Flush();
    return;
  }
  buffer_.append(bytes);
}

void OutputFile::Flush() {
  const char* data = buffer_.data();
  size_t left = buffer_.size();
  while (left > 0) {
    ssize_t put = ::write(fd_, data, left);
    if (put < 0) {
      if (errno == EINTR) continue;
      throw ConvertError(path_ + ": cannot write: " + Cause());
    }
    data += put;
    left -= static_cast<size_t>(put);
  }
  buffer_.clear();
}

void OutputFile::Commit(bool replace) {
  Flush();
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) throw ConvertError(path_ + ": cannot write: " + Cause());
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
    ::unlink(temp_path_.c_str());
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
