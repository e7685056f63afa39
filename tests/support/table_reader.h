// The table readers of the tests, in one place:
//   ReadDbf   a table file read from its bytes, without the engine: the field
//             descriptors and, per record, the stored text of every field;
//   ReadRows  the rows as the engine opens them, field name -> value, with the
//             texts of memo fields.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace refyears::testing {

struct DbfField {
  std::string name;       // as stored (upper case)
  char type = 0;          // 'C', 'N', 'M'
  int length_byte = 0;    // byte 16 of the descriptor
  int decimals_byte = 0;  // byte 17 (for a character field, the width's high byte)
  int width = 0;          // the bytes the field takes in a record
};

struct DbfFile {
  int version = 0;
  uint32_t count = 0;  // the record count of the header
  int header_length = 0;
  int record_length = 0;
  std::vector<DbfField> fields;
  std::vector<std::string> names;              // the fields' names, in order
  std::vector<std::vector<std::string>> rows;  // stored text of each field, per record

  int Field(const std::string& name) const;  // a test failure when absent
  // The stored text of `name` in every row, in record order.
  std::vector<std::string> Column(const std::string& name) const;
  // The same, read as whole numbers (blank as 0).
  std::vector<int64_t> Numbers(const std::string& name) const;
};

// Reads `path` from its bytes; a file too short or whose length does not
// match its header is a test failure.
DbfFile ReadDbf(const std::string& path);

// One row read back through the engine: field name in lower case -> value. A
// character field without its trailing blanks (a CR stays), a numeric field as
// its digits without blanks ("" when blank), a memo field as its text.
using Row = std::map<std::string, std::string>;

// The rows of `table_name` (".dbf" added); none when it cannot be opened.
std::vector<Row> ReadRows(const std::string& table_name);

// One field of every row of a table, in record order.
std::vector<std::string> Column(const std::string& table, const std::string& field);

}  // namespace refyears::testing
