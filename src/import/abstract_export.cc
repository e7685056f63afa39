#include "import/abstract_export.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "console/output.h"
#include "storage/error.h"
#include "storage/files.h"
#include "storage/text.h"
#include "storage/workareas.h"

namespace refyears {
namespace {

constexpr char kLinesFile[] = "temp.txt";
constexpr char kAbstractFile[] = "abstract.txt";
// "abstract.txt" is "temp.txt" without its first two bytes, so the copy can
// go in blocks of any size: large ones cost few system calls.
constexpr int64_t kBlockSize = 1 << 20;
// The CR LF with which the first line of "temp.txt" begins.
constexpr int64_t kLeadingLineBreak = 2;

// A file handle closed when it goes out of scope, also when Quit unwinds.
class Handle {
 public:
  explicit Handle(FileHandle h) : h_(h) {}
  ~Handle() { FCLOSE(h_); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  FileHandle get() const { return h_; }

 private:
  FileHandle h_;
};

Error AbstractFileError(int subcode, const char* description, int os_error) {
  Error error;
  error.subsystem = "BASE";
  error.subcode = subcode;
  error.description = description;
  error.filename = kAbstractFile;
  error.os_code = DosError(os_error);
  error.can_retry = true;
  error.can_default = false;
  return error;
}

FileHandle CreateAbstractFile() {
  FERASE(kAbstractFile);
  for (;;) {
    const FileHandle h = FCREATE(kAbstractFile);
    if (h != -1) return h;
    RaiseError(AbstractFileError(2013, "Create error", FERROR()));  // Retry, or Quit throws
  }
}

// Writes all of `bytes`; a short write is retried from the first unwritten byte.
void WriteAll(FileHandle h, std::string_view bytes) {
  while (!bytes.empty()) {
    const int64_t written = FWRITE(h, bytes);
    if (written > 0) bytes.remove_prefix(static_cast<size_t>(written));
    if (bytes.empty()) break;
    RaiseError(AbstractFileError(2016, "Write error", FERROR()));
  }
}

}  // namespace

void ExportAbstracts() {
  CallLevel level("ExportAbstracts", __LINE__);
  SetConsole(false);
  DBCLOSEALL();
  DBSELECTAREA(1);
  DBUSEAREA("ti");
  DBGOTOP();

  FERASE(kLinesFile);
  SetAlternateFile(kLinesFile);
  SetAlternate(true);
  std::string line;
  while (!EOF_()) {
    const Text abstract = TRIM(FieldMemo("abs"));
    if (TextGreater(abstract, " ")) {
      line = FieldText("nr");
      line += "| ";
      line += abstract;
      QOUT(line);
    }
    DBSKIP(1);
  }
  SetAlternate(false);
  SetAlternateFile("");  // closing writes the 0x1A at the end

  WriteAbstractFile();
}

void WriteAbstractFile() {
  Handle in(FOPEN(kLinesFile));
  Handle out(CreateAbstractFile());
  Text buffer = SPACE(kBlockSize);
  bool first = true;
  for (;;) {
    const int64_t read = FREAD(in.get(), buffer, kBlockSize);
    // Only the bytes read are written: the blanks that fill a short block
    // are not data, and every byte that is data is kept.
    std::string_view block(buffer.data(), static_cast<size_t>(read));
    if (first) {
      block.remove_prefix(std::min<size_t>(block.size(), kLeadingLineBreak));
      first = false;
    }
    WriteAll(out.get(), block);
    if (read < kBlockSize) break;
  }
}

}  // namespace refyears
