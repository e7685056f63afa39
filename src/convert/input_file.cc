#include "convert/input_file.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace refyears::convert {

namespace {

constexpr size_t kCompressedBlock = 256 * 1024;

bool IsGzipStart(std::string_view bytes) {
  return bytes.size() >= 2 && bytes[0] == '\x1F' && bytes[1] == '\x8B';
}

}  // namespace

// Decompresses the members of a gzip file one after the other (a file made
// by joining .gz files holds several); zero bytes after the last member, as
// some tools pad, are allowed. Damaged or cut-off data is an error, never a
// shorter input.
class InputFile::Inflater {
 public:
  Inflater(const std::string& path, int fd, std::string_view start)
      : path_(path), fd_(fd), block_(new unsigned char[std::max(kCompressedBlock, start.size())]) {
    std::memcpy(block_.get(), start.data(), start.size());
    stream_.next_in = block_.get();
    stream_.avail_in = static_cast<uInt>(start.size());
    // 16 + MAX_WBITS: a gzip header and trailer around the deflate data.
    if (inflateInit2(&stream_, 16 + MAX_WBITS) != Z_OK) {
      throw ConvertError(path_ + ": cannot start decompressing: out of memory");
    }
  }
  ~Inflater() { inflateEnd(&stream_); }

  size_t Read(char* data, size_t size) {
    stream_.next_out = reinterpret_cast<unsigned char*>(data);
    stream_.avail_out = static_cast<uInt>(std::min<size_t>(size, 1u << 30));
    const uInt room = stream_.avail_out;
    while (stream_.avail_out == room && !finished_) {
      if (stream_.avail_in == 0 && !end_of_file_) Refill();
      if (member_ended_) {
        NextMember();
        continue;
      }
      if (stream_.avail_in == 0 && end_of_file_) {
        throw ConvertError(path_ + ": the compressed data is cut off before its end");
      }
      int result = inflate(&stream_, Z_NO_FLUSH);
      if (result == Z_STREAM_END) {
        member_ended_ = true;
      } else if (result == Z_MEM_ERROR) {
        throw ConvertError(path_ + ": out of memory while decompressing");
      } else if (result != Z_OK && !(result == Z_BUF_ERROR && stream_.avail_in == 0)) {
        throw ConvertError(path_ + ": damaged compressed data: " +
                           (stream_.msg != nullptr ? stream_.msg : "invalid gzip data"));
      }
    }
    return room - stream_.avail_out;
  }

 private:
  void Refill() {
    Transfer read = ReadSome(fd_, reinterpret_cast<char*>(block_.get()), kCompressedBlock);
    if (read.error != 0) {
      throw ConvertError(path_ + ": cannot read: " + std::strerror(read.error));
    }
    stream_.next_in = block_.get();
    stream_.avail_in = static_cast<uInt>(read.done);
    if (read.done == 0) end_of_file_ = true;
  }

  // After the end of a member: another member, zero padding, or the end.
  void NextMember() {
    while (stream_.avail_in > 0 && stream_.next_in[0] == 0) {
      ++stream_.next_in;
      --stream_.avail_in;
      padded_ = true;
    }
    if (stream_.avail_in == 0) {
      if (end_of_file_) finished_ = true;
      return;
    }
    if (padded_ || stream_.next_in[0] != 0x1F) {
      throw ConvertError(path_ + ": bytes that are no gzip data follow the compressed data");
    }
    if (inflateReset(&stream_) != Z_OK) {
      throw ConvertError(path_ + ": damaged compressed data");
    }
    member_ended_ = false;
  }

  const std::string& path_;
  int fd_;
  std::unique_ptr<unsigned char[]> block_;
  z_stream stream_{};
  bool end_of_file_ = false;
  bool member_ended_ = false;
  bool padded_ = false;
  bool finished_ = false;
};

InputFile::InputFile(const std::string& path) : path_(path), fd_(OpenForReading(path)) {
  if (!fd_.is_open()) {
    if (errno == EISDIR) throw ConvertError(path + ": is a folder, not an export file");
    throw ConvertError(path + ": cannot open: " + std::strerror(errno));
  }
  IdentifyFile(fd_.get(), identity_);
  regular_ = IsRegularFile(fd_.get());
  // ReadFull waits for a pipe to give the whole head or end.
  std::string start(kHeadSize, '\0');
  Transfer read = ReadFull(fd_.get(), start.data(), start.size());
  if (read.error != 0) throw ConvertError(path + ": cannot read: " + std::strerror(read.error));
  start.resize(read.done);
  if (!IsGzipStart(start)) {
    // A short head is the whole input: a terminal is not asked for more.
    ended_ = start.size() < kHeadSize;
    head_ = std::move(start);
    return;
  }
  inflater_ = std::make_unique<Inflater>(path_, fd_.get(), start);
  head_.resize(kHeadSize);
  size_t size = 0;
  while (size < kHeadSize) {
    size_t got = inflater_->Read(head_.data() + size, kHeadSize - size);
    if (got == 0) break;
    size += got;
  }
  head_.resize(size);
}

InputFile::~InputFile() = default;

size_t InputFile::BlockSize(size_t largest) const {
  if (!regular_ || inflater_ != nullptr) return largest;
  constexpr size_t kSmallest = 4096;
  // One byte more than the file, so that the read after it finds the end.
  return std::clamp<size_t>(identity_.length + 1, std::min(kSmallest, largest), largest);
}

size_t InputFile::Read(char* data, size_t size) {
  if (head_given_ < head_.size()) {
    size_t n = std::min(size, head_.size() - head_given_);
    std::memcpy(data, head_.data() + head_given_, n);
    head_given_ += n;
    return n;
  }
  return ReadBody(data, size);
}

size_t InputFile::ReadBody(char* data, size_t size) {
  if (inflater_ != nullptr) return inflater_->Read(data, size);
  if (ended_) return 0;
  Transfer read = ReadSome(fd_.get(), data, size);
  if (read.error != 0) throw ConvertError(path_ + ": cannot read: " + std::strerror(read.error));
  return read.done;
}

}  // namespace refyears::convert
