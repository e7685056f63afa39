#include "import/normaliser.h"

#include <fcntl.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "base/error.h"
#include "base/file.h"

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

// The failures of the two files, each answered with Quit or Retry. While the
// error is raised, the failed file operation is the innermost call level, so
// that the call trace names it.
bool RetryOrQuit(const char* operation, FileAction action, int subcode, const char* file,
                 const std::function<int()>& attempt) {
  return RetryWhileAsked(
      attempt,
      [&](int code) {
        return FileError({.subsystem = kBaseFiles,
                          .subcode = subcode,
                          .action = action,
                          .file = file,
                          .errno_value = code});
      },
      operation);
}

// The export, read in large buffers.
class ExportReader {
 public:
  // Opens the export; false when it does not exist.
  bool Open(CallSite where = CallSite::Here()) {
    NoteCall(where);
    bool exists = true;
    RetryOrQuit("FOPEN", FileAction::kOpen, subcode::kFileOpen, kExport, [&] {
      fd_ = OpenFile(kExport, O_RDONLY);
      if (fd_.is_open()) return 0;
      if (errno == ENOENT) exists = false;
      return exists ? errno : 0;
    });
    if (exists) opened_known_ = IdentifyFile(fd_.get(), opened_);
    return exists;
  }

  // Whether the export read is still what was opened, under its name too: a
  // file rewritten, grown, cut or replaced meanwhile gave bytes of neither
  // state. A file that cannot be told is taken as unchanged.
  bool Unchanged() const {
    if (!opened_known_) return true;
    FileIdentity now;
    if (IdentifyFile(fd_.get(), now) && !(now == opened_)) return false;
    const FileDescriptor named = OpenFile(kExport, O_RDONLY);
    return !named.is_open() || (IdentifyFile(named.get(), now) && now == opened_);
  }

  // Reads up to n bytes; fewer only at the end of the export.
  size_t Fill(char* data, size_t n, CallSite where = CallSite::Here()) {
    NoteCall(where);
    size_t done = 0;
    RetryOrQuit("FREAD", FileAction::kRead, subcode::kFileRead, kExport, [&] {
      const Transfer read = ReadFull(fd_.get(), data + done, n - done);
      done += read.done;
      return read.error;
    });
    return done;
  }

 private:
  FileDescriptor fd_;
  FileIdentity opened_;
  bool opened_known_ = false;
};

// The cleaned export, written through one large buffer. A block is
// transformed straight into the buffer's free space.
class CleanedWriter {
 public:
  CleanedWriter() : buffer_(new char[kWriteBytes + kMaxBlockOutput]) {}

  // Deletes the old file and creates it anew.
  void Create(CallSite where = CallSite::Here()) {
    NoteCall(where);
    RetryOrQuit("FCREATE", FileAction::kCreate, subcode::kFileCreate, kCleaned, [&] {
      RemoveFile(kCleaned);  // a missing file is fine; one that stays is emptied below
      fd_ = OpenFile(kCleaned, O_RDWR | O_CREAT | O_TRUNC, 0666);
      return fd_.is_open() ? 0 : errno;
    });
  }

  // Room for the output of one block.
  char* Space() { return buffer_.get() + used_; }
  void Commit(size_t n, CallSite where = CallSite::Here()) {
    NoteCall(where);
    used_ += n;
    if (used_ >= kWriteBytes) Flush();
  }

  void Close(CallSite where = CallSite::Here()) {
    NoteCall(where);
    Flush();
    fd_.reset();
  }

 private:
  void Flush() {
    size_t done = 0;
    RetryOrQuit("FWRITE", FileAction::kWrite, subcode::kFileWrite, kCleaned, [&] {
      const Transfer written = WriteFull(fd_.get(), buffer_.get() + done, used_ - done);
      done += written.done;
      return written.error;
    });
    used_ = 0;
  }

  FileDescriptor fd_;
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

// The position of the first CR, LF, 0xFE or 0xFF in in[from, end), or end.
// Sixteen bytes at a time where the processor compares them at once (SSE2,
// which every x86-64 has), then eight at a time: a byte of x equal to b is a
// zero byte of x ^ (b in every byte), and the lowest flagged byte of the
// zero-byte test is exact (a false flag arises only above a true one, which
// on a little-endian machine is a later byte; elsewhere the bytes are looked
// at one by one).
size_t NextSpecial(const unsigned char* in, size_t from, size_t end) {
  size_t i = from;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i fe = _mm_set1_epi8(static_cast<char>(0xFE));
  for (; i + 16 <= end; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    // 0xFE and 0xFF are the bytes whose maximum with 0xFE is themselves.
    const __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, cr), _mm_cmpeq_epi8(x, lf)),
                                         _mm_cmpeq_epi8(_mm_max_epu8(x, fe), x));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(special));
    if (mask != 0) return i + static_cast<size_t>(std::countr_zero(mask));
  }
#endif
  constexpr uint64_t kOnes = 0x0101010101010101;
  constexpr uint64_t kHighs = 0x8080808080808080;
  auto zero_bytes = [](uint64_t v) { return (v - kOnes) & ~v & kHighs; };
  for (; std::endian::native == std::endian::little && i + 8 <= end; i += 8) {
    uint64_t x;
    std::memcpy(&x, in + i, 8);
    const uint64_t found = zero_bytes(x ^ (kOnes * '\r')) | zero_bytes(x ^ (kOnes * '\n')) |
                           zero_bytes(~(x | kOnes));  // 0xFE and 0xFF
    if (found != 0) return i + static_cast<size_t>(std::countr_zero(found) / 8);
  }
  while (i < end && kByteClass[in[i]] == kKept) ++i;
  return i;
}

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
    for (size_t i = 0; i < read;) {
      const size_t special = NextSpecial(in, i, read);
      std::memcpy(o, in + i, special - i);
      o += special - i;
      if (special == read) break;
      switch (kByteClass[in[special]]) {
        case kRemoved:
          ++removed;
          break;
        case kCr:
          std::memcpy(o, "\r\r\n", 3);
          o += 3;
          ++breaks;
          break;
        default:  // kLf
          std::memcpy(o, "\r\n", 2);
          o += 2;
          ++breaks;
          break;
      }
      i = special + 1;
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

void NormaliseExport(CallSite caller) {
  CallLevel level("NormaliseExport", caller);
  // An export that changed while it was read gave bytes of neither state; on
  // Retry it is read again from its start into a new cleaned export.
  for (;;) {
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
    if (!exists || input.Unchanged()) return;
    CallLevel innermost("FREAD", 0);
    RaiseError(ExportChanged(kExport));  // Retry comes back here; Quit ends the run
  }
}

}  // namespace refyears
