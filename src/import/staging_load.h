// The staging load: every line of a text file becomes one record appended to
// the table of the current work area, cut at CR LF and into the fields side by
// side at fixed widths (the SDF rules).
//
// Lines: only the pair CR LF ends a line, and it belongs to no line; a lone CR
// or LF is a character of its line. A 0x1A that is the file's last byte is
// ignored (any other 0x1A is data). The piece after the last CR LF is a line
// only when it is not empty.
//
//   'abc' CR LF 'xyz'            two records, 'abc' and 'xyz'
//   'abc' CR LF                  one record
//   CR LF CR LF                  two blank records
//   'a' CR 'b' LF 'c' CR LF      one record, 'a' CR 'b' LF 'c'
//
// Records: a line fills the record's fields in their order, blank-padded; of a
// line longer than the record (1005 bytes for `data`) the rest is skipped.
//
// The file is streamed through one large buffer; a long line is skipped, not
// held. A file that cannot be opened raises DBFNTX/1001 "Open error" naming
// it (Quit, Retry, Default; with Default nothing is loaded); a failed read
// raises DBFNTX/1010 "Read error" (Quit, Retry). An empty work area raises
// "Workarea not in use". Returns true when the whole file was loaded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/file.h"

namespace refyears {

class Table;

// The size of one read of the text file.
inline constexpr size_t kStagingReadBytes = size_t{1} << 20;

bool DBSDF(const std::string& file);

// What a whole load left: every line of `file` (in the state `identity`)
// became one of the `records` records of `table`, which was empty before.
// The record parser reads the lines again from the file, a fraction of the
// table's size, as long as the table and the file are as the load left them.
struct StagedText {
  std::string file;
  FileIdentity identity;
  const Table* table = nullptr;  // nullptr: no whole load
  uint32_t records = 0;
};
// DBSDF, telling in `staged` what the load left.
bool DBSDF(const std::string& file, StagedText& staged);

// The load's own work: every line of the open file `text` (named `file` in
// its errors), read from where it stands to its end, appended to `table`.
// `loaded` counts the bytes read. False when a failed read was passed over.
bool AppendLines(int text, const std::string& file, Table& table, uint64_t& loaded);

}  // namespace refyears
