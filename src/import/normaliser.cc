#include "import/normaliser.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "storage/error.h"

namespace refyears {
namespace {

constexpr char kExport[] = "scopus.ris";
constexpr char kCleaned[] = "scopus.txt";

constexpr size_t kBlockSize = 100;
constexpr int kCounterLimit = 9;  // line-free blocks before a long line is cut
// The long-line marker, the line end after it and the blanks that stand for
// the `pointer` of the continuation piece.
constexpr char kMarker[] = "|||\r\n      ";
constexpr size_t kMarkerLength = sizeof kMarker - 1;
// The longest output of one block: 99 CRs tripled and one other byte.
constexpr size_t kMaxBlockOutput = 3 * (kBlockSize - 1) + 1;
static_assert(kMaxBlockOutput >= kBlockSize + kMarkerLength);
static_assert(kNormaliseReadBytes % kBlockSize == 0);
constexpr size_t kWriteBytes = size_t{1} << 20;

// The failures of the two files, each answered with Quit or Retry.
constexpr int kOpenSubcode = 2009;
constexpr int kReadSubcode = 2011;
constexpr int kCreateSubcode = 2013;
constexpr int kWriteSubcode = 2016;

Error FileFailure(int subcode, const char* description, const char* file, int errno_value) {
  Error error;
  error.subsystem = "BASE";
  error.subcode = subcode;
  error.description = description;
  error.filename = file;
  error.os_code = DosError(errno_value);
  error.can_retry = true;
  error.can_default = false;
  return error;
}

// Raises the failure while `operation` is the innermost call level, so that
// the call trace names the file operation that failed.
void Fail(const char* operation, int subcode, const char* description, const char* file,
          int errno_value) {
  CallLevel level(operation, 0);
  RaiseError(FileFailure(subcode, description, file, errno_value));
}

class Descriptor {
 public:
  Descriptor() = default;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  void reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

// The export, read in large buffers.
class ExportReader {
 public:
  // Opens the export; false when it does not exist.
  bool Open() {
    for (;;) {
      const int fd = ::open(kExport, O_RDONLY | O_CLOEXEC);
      if (fd >= 0) {
        fd_.reset(fd);
        return true;
      }
      if (errno == EINTR) continue;
      if (errno == ENOENT) return false;
      Fail("FOPEN", kOpenSubcode, "Open error", kExport, errno);
    }
  }

  // Reads up to n bytes; fewer only at the end of the export.
  size_t Fill(char* data, size_t n) {
    size_t done = 0;
    while (done < n) {
      const ssize_t got = ::read(fd_.get(), data + done, n - done);
      if (got > 0) {
        done += static_cast<size_t>(got);
      } else if (got == 0) {
        break;
      } else if (errno != EINTR) {
        Fail("FREAD", kReadSubcode, "Read error", kExport, errno);
      }
    }
    return done;
  }

 private:
  Descriptor fd_;
};

// The cleaned export, written through one large buffer. A block is
// transformed straight into the buffer's free space.
class CleanedWriter {
 public:
  CleanedWriter() : buffer_(new char[kWriteBytes + kMaxBlockOutput]) {}

  // Deletes the old file and creates it anew.
  void Create() {
    for (;;) {
      ::unlink(kCleaned);  // a missing file is fine; one that stays is emptied below
      const int fd = ::open(kCleaned, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      if (fd >= 0) {
        fd_.reset(fd);
        return;
      }
      if (errno == EINTR) continue;
      Fail("FCREATE", kCreateSubcode, "Create error", kCleaned, errno);
    }
  }

  // Room for the output of one block.
  char* Space() { return buffer_.get() + used_; }
  void Commit(size_t n) {
    used_ += n;
    if (used_ >= kWriteBytes) Flush();
  }

  void Close() {
    Flush();
    fd_.reset(-1);
  }

 private:
  void Flush() {
    size_t done = 0;
    while (done < used_) {
      const ssize_t wrote = ::write(fd_.get(), buffer_.get() + done, used_ - done);
      if (wrote > 0) {
        done += static_cast<size_t>(wrote);
      } else if (wrote < 0 && errno == EINTR) {
        continue;
      } else {
        // A write of nothing means the disk (or the file-size limit) is full.
        Fail("FWRITE", kWriteSubcode, "Write error", kCleaned, wrote == 0 ? ENOSPC : errno);
      }
    }
    used_ = 0;
  }

  Descriptor fd_;
  std::unique_ptr<char[]> buffer_;
  size_t used_ = 0;
};

enum ByteClass : uint8_t { kKept, kRemoved, kCr, kLf };

constexpr std::array<uint8_t, 256> MakeByteClasses() {
  std::array<uint8_t, 256> classes{};
  classes[0xFF] = kRemoved;
  classes[0xFE] = kRemoved;
  classes['\r'] = kCr;
  classes['\n'] = kLf;
  return classes;
}
constexpr std::array<uint8_t, 256> kByteClass = MakeByteClasses();

// The block transformation and the counter of line-free blocks.
class BlockNormaliser {
 public:
  // Transforms the block of `read` bytes (0 to 100; the rest of the block is
  // blank) into `out`, which has room for kMaxBlockOutput bytes, and returns
  // the length of the result.
  size_t Block(const unsigned char* in, size_t read, char* out) {
    char* o = out;
    size_t removed = 0;
    size_t breaks = 0;
    for (size_t i = 0; i < read; ++i) {
      const unsigned char c = in[i];
      const uint8_t kind = kByteClass[c];
      if (kind <= kRemoved) {
        *o = static_cast<char>(c);
        o += 1 - kind;
        removed += kind;
      } else if (kind == kCr) {
        o[0] = '\r';
        o[1] = '\r';
        o[2] = '\n';
        o += 3;
        ++breaks;
      } else {
        o[0] = '\r';
        o[1] = '\n';
        o += 2;
        ++breaks;
      }
    }
    // A CR in the last place of a full block is dropped: the LF that begins
    // the next block (if any) becomes the line end.
    if (read == kBlockSize && removed == 0 && in[kBlockSize - 1] == '\r') {
      o -= 3;
      --breaks;
    }
    std::memset(o, ' ', kBlockSize - read);
    o += kBlockSize - read;

    if (breaks > 0) {
      N = 1;
    } else if (N == kCounterLimit) {
      std::memcpy(o, kMarker, kMarkerLength);
      o += kMarkerLength;
      N = 1;
    } else {
      ++N;
    }
    return static_cast<size_t>(o - out);
  }

  int N = 1;  // 1 after a block with a line break, then counting line-free blocks
};

// The last block goes out without its trailing blanks.
size_t TrimmedLength(const char* text, size_t length) {
  while (length > 0 && text[length - 1] == ' ') --length;
  return length;
}

}  // namespace

void NormaliseExport() {
  ExportReader input;
  const bool exists = input.Open();
  CleanedWriter output;
  output.Create();

  BlockNormaliser blocks;
  std::unique_ptr<char[]> buffer(new char[kNormaliseReadBytes]);
  const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.get());
  for (;;) {
    const size_t filled = exists ? input.Fill(buffer.get(), kNormaliseReadBytes) : 0;
    size_t at = 0;
    for (; at + kBlockSize <= filled; at += kBlockSize) {
      output.Commit(blocks.Block(bytes + at, kBlockSize, output.Space()));
    }
    if (filled < kNormaliseReadBytes) {
      // The end of the export: the partly filled (maybe empty) last block.
      char* out = output.Space();
      const size_t length = blocks.Block(bytes + at, filled - at, out);
      output.Commit(TrimmedLength(out, length));
      break;
    }
  }
  output.Close();
}

}  // namespace refyears
