/*
 * Loads a text file into the current table in one pass: DBSDF finds the table, opens the file and
 * has AppendLines stream it through the line cutter, which appends the lines as records. An open
 * or read failure that is passed over makes the load return false. Only a whole load into an empty
 * table is described in `staged`.
 */
#include "import/staging_load.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "base/error.h"
#include "base/file.h"
#include "import/line_cutter.h"
#include "storage/table.h"
#include "storage/workareas.h"

namespace refyears {
namespace {

// Opens `file` for reading; not open when the failure is passed over.
FileDescriptor OpenText(const std::string& file) {
  FileDescriptor text;
  RetryWhileAsked(
      [&] {
        text = OpenFile(file, O_RDONLY);
        return text.is_open() ? 0 : errno;
      },
      [&](int code) { return OpenError(file, subcode::kOpen, code, /*can_default=*/true); });
  return text;
}

}  // namespace

bool AppendLines(int text, const std::string& file, Table& table, uint64_t& loaded) {
  const size_t limit = static_cast<size_t>(std::max(table.record_length() - 1, 0));
  LineCutter lines(limit, [&table](std::string_view line) { table.AppendRecord(line); });
  std::unique_ptr<char[]> buffer(new char[kStagingReadBytes]);
  char last = 0;
  for (;;) {
    Transfer got;
    const bool read = RetryWhileAsked(
        [&] {
          got = ReadSome(text, buffer.get(), kStagingReadBytes);
          return got.error;
        },
        [&](int code) { return ReadError(file, subcode::kRead, code); });
    if (!read) return false;
    if (got.done == 0) break;
    lines.Feed(buffer.get(), got.done);
    loaded += got.done;
    // Whether this byte ends the file is known only when the next read brings nothing.
    last = buffer[got.done - 1];
  }
  lines.Finish(last == kEndOfFileMark);
  return true;
}

bool DBSDF(const std::string& file) {
  StagedText staged;
  return DBSDF(file, staged);
}

bool DBSDF(const std::string& file, StagedText& staged) {
  CallLevel level("__DBSDF", 0);
  // Cleared first, so that each early return leaves a null table, the sign for no whole load.
  staged = StagedText();
  Table* table = CurrentTable();
  if (table == nullptr) {
    RaiseError(WorkareaNotInUse("__DBSDF"));
    return false;
  }
  const FileDescriptor text = OpenText(file);
  if (!text.is_open()) return false;

  const bool empty_before = table->RecCount() == 0;
  uint64_t loaded = 0;  // bytes read
  if (!AppendLines(text.get(), file, *table, loaded)) return false;
  FileIdentity identity;
  // Record n is line n only if the table began empty: after 10 earlier rows the first line would
  // be record 11. A length other than the bytes read means the file changed size during the load.
  if (empty_before && IdentifyFile(text.get(), identity) && identity.length == loaded) {
    staged = StagedText{file, identity, table, table->RecCount()};
  }
  return true;
}

}  // namespace refyears
