#include "import/abstract_export.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "base/error.h"
#include "base/file.h"
#include "base/line_sink.h"
#include "base/text.h"
#include "storage/files.h"
#include "storage/layouts.h"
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

Error AbstractFileError(FileAction action, int subcode, int errno_value) {
  return FileError({.subsystem = kBaseFiles,
                    .subcode = subcode,
                    .action = action,
                    .file = kAbstractFile,
                    .errno_value = errno_value});
}

FileHandle CreateAbstractFile() {
  FERASE(kAbstractFile);
  FileHandle h = -1;
  RetryWhileAsked(  // Retry, or Quit throws
      [&] {
        h = FCREATE(kAbstractFile);
        return h != -1 ? 0 : FERROR();
      },
      [](int code) { return AbstractFileError(FileAction::kCreate, subcode::kFileCreate, code); });
  return h;
}

// Writes all of `bytes`; a short write is retried from the first unwritten byte.
void WriteAll(FileHandle h, std::string_view bytes) {
  RetryWhileAsked(
      [&] {
        const int64_t written = FWRITE(h, bytes);
        if (written > 0) bytes.remove_prefix(static_cast<size_t>(written));
        return bytes.empty() ? 0 : FERROR();
      },
      [](int code) { return AbstractFileError(FileAction::kWrite, subcode::kFileWrite, code); });
}

}  // namespace

void ExportAbstracts(LineSink& lines, CallSite caller) {
  CallLevel level("ExportAbstracts", caller);
  DBCLOSEALL();
  DBSELECTAREA(area::kWork);
  DBUSEAREA("ti");
  DBGOTOP();

  FERASE(kLinesFile);
  lines.Open(kLinesFile);
  std::string line;
  while (!EOF_()) {
    const Text abstract = TRIM(FieldMemo("abs"));
    if (TextGreater(abstract, " ")) {
      line = FieldText("nr");
      line += "| ";
      line += abstract;
      lines.Write(line);
    }
    DBSKIP(1);
  }
  lines.Close();  // closing writes the 0x1A at the end

  WriteAbstractFile();
}

void WriteAbstractFile(CallSite where) {
  NoteCall(where);
  // Closed when they go out of scope, also when Quit unwinds.
  const FileDescriptor in(static_cast<int>(FOPEN(kLinesFile)));
  const FileDescriptor out(static_cast<int>(CreateAbstractFile()));
  // No larger than the file and one byte: a small file is copied in one
  // block without a megabyte of blanks made for it.
  const int64_t block_size =
      std::min<int64_t>(kBlockSize, static_cast<int64_t>(FileLength(in.get())) + 1);
  Text buffer = SPACE(block_size);
  bool first = true;
  for (;;) {
    const int64_t read = FREAD(in.get(), buffer, block_size);
    // Only the bytes read are written: the blanks that fill a short block
    // are not data, and every byte that is data is kept.
    std::string_view block(buffer.data(), static_cast<size_t>(read));
    if (first) {
      block.remove_prefix(std::min<size_t>(block.size(), kLeadingLineBreak));
      first = false;
    }
    WriteAll(out.get(), block);
    if (read < block_size) break;
  }
}

}  // namespace refyears
