/*
 * Packs references into records of a 14-byte head and a text, and hands them back one by one from
 * a buffer refilled in large reads. ReadSpill decodes the positions that SpillWriter::Add fills,
 * so the two must change together. When reading fails, the records before the fault have already
 * been visited.
 */
#include "report/spill.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "base/file.h"

namespace refyears::report {

namespace {

constexpr size_t kBuffer = 1 << 20;
constexpr size_t kHead = 14;

unsigned Get16(const char* p) {
  return static_cast<unsigned char>(p[0]) | static_cast<unsigned>(static_cast<unsigned char>(p[1]))
                                                << 8;
}

uint64_t Get64(const char* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(p[i]);
  return v;
}

}  // namespace

void SpillWriter::Add(int rpy, int py, uint64_t paper, std::string_view text) {
  // The length has 16 bits, so a longer text is cut at 65535 bytes, maybe inside a character.
  const size_t length = text.size() > 0xFFFF ? 0xFFFF : text.size();
  char head[kHead] = {static_cast<char>(rpy),    static_cast<char>(rpy >> 8),
                      static_cast<char>(py),     static_cast<char>(py >> 8),
                      static_cast<char>(length), static_cast<char>(length >> 8)};
  for (int i = 0; i < 8; ++i) head[6 + i] = static_cast<char>(paper >> (8 * i));
  file_.Write(std::string_view(head, kHead));
  file_.Write(text.substr(0, length));
}

bool ReadSpill(const std::string& path, const SpillVisitor& visit, std::string* error) {
  FileDescriptor file = OpenForReading(path);
  if (!file.is_open()) {
    *error = path + ": cannot read the temporary file: " + std::strerror(errno);
    return false;
  }
  // What is left over between reads is less than one whole record, so more than 1 MiB stays free
  // and a read of 0 bytes means the end, not a full buffer.
  std::vector<char> buffer(kBuffer + kHead + 0xFFFF);
  size_t held = 0;  // bytes in the buffer not yet handed over
  for (;;) {
    const Transfer t = ReadSome(file.get(), buffer.data() + held, buffer.size() - held);
    if (t.error != 0) {
      *error = path + ": cannot read the temporary file: " + std::strerror(t.error);
      return false;
    }
    held += t.done;
    size_t at = 0;
    while (held - at >= kHead) {
      const size_t length = Get16(buffer.data() + at + 4);
      if (held - at < kHead + length) break;
      const char* head = buffer.data() + at;
      // The text points into the buffer, which later reads overwrite: a visitor that keeps it has
      // to copy it.
      visit(static_cast<int>(Get16(head)), static_cast<int>(Get16(head + 2)), Get64(head + 6),
            std::string_view(head + kHead, length));
      at += kHead + length;
    }
    std::memmove(buffer.data(), buffer.data() + at, held - at);
    held -= at;
    if (t.done == 0) break;
  }
  if (held != 0) {
    *error = path + ": the temporary file is cut short";
    return false;
  }
  return true;
}

}  // namespace refyears::report
