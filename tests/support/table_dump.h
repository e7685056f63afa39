// A dump of a table as refyears' own engine reads it, in the line form that the
// independent-reader scripts of the tests (python3-dbfread, Perl XBase) print,
// so that the three can be compared line by line.
//
// One line per row, in record order:
//
//   MARK|value 1|value 2|...
//
// MARK is the deletion mark (' ' or '*'). Character and memo values lose their
// trailing blanks (0x20 only); a memo gives its text inline. A numeric value is
// printed with the field's decimals ("1998", "-3", "75.13"), and a field that
// holds no digit (blank, or the asterisks of an overflow) is printed empty,
// as the readers give None/undef for it where the engine reads 0. Every byte
// outside 0x20..0x7E, and the bytes '\' and '|', are written as \xNN (upper-case
// hex), so that '|' only ever separates values and a line never breaks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace refyears::testing {

// The escaping of the dump lines; Unescape reverses it.
std::string EscapeValue(std::string_view bytes);
std::string UnescapeValue(std::string_view escaped);

struct TableDump {
  std::vector<std::string> field_names;  // upper case, as stored
  std::vector<char> field_types;         // 'C', 'N', 'M'
  std::vector<int> field_decimals;
  std::vector<std::string> lines;  // one per row, without line end
  uint32_t deleted = 0;            // rows marked for deletion
};

// Opens `path` with Table::Open and dumps every row. Throws std::runtime_error
// naming the file when the table cannot be opened.
TableDump DumpTable(const std::string& path);

// The number of rows of `path` as the engine opens it (rows marked for
// deletion included). Throws std::runtime_error when it cannot be opened.
uint32_t CountRows(const std::string& path);

// The same dump as text: the lines joined with "\n", each ending in "\n".
std::string DumpTableText(const std::string& path);

// Checks the frame of a table file without the engine: a header of 32 bytes
// plus descriptors and the 0x0D terminator, a record length equal to 1 plus
// the widths, a file length of header + count x record length + 1, and 0x1A
// as its last byte. Returns "" when the file is well formed, else what is wrong.
std::string CheckTableFrame(const std::string& path);

// Splits a dump line at its '|' separators.
std::vector<std::string> SplitDumpLine(std::string_view line);

}  // namespace refyears::testing
