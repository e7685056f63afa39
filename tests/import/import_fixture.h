// Helpers of the import tests: a small export run through the import steps up
// to the record parser in the current (scratch) directory, and the result
// tables read back row by row.
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "import/import_tables.h"
#include "import/normaliser.h"
#include "import/record_parser.h"
#include "storage/table.h"
#include "storage/workareas.h"
#include "support/support.h"

namespace refyears::testing {

// The lines of an export, each ended by `line_end`.
inline std::string Export(const std::vector<std::string>& lines,
                          const std::string& line_end = "\n") {
  std::string ris;
  for (const std::string& line : lines) ris += line + line_end;
  return ris;
}

// Writes `ris` as "scopus.ris", normalises it, sets up the import's tables as
// the run does (`data` loaded from "scopus.txt" in area 1; `ti`, `au`, `cs`,
// `kw` and `cr` in areas 2 to 6), runs the record parser and closes all tables.
inline void ParseExport(const std::string& ris) {
  ResetWorkAreas();
  WriteFile("scopus.ris", ris);
  NormaliseExport();
  SetUpImportTables();
  ParseRecords();
  DBCLOSEALL();
}

// One row read back: field name in lower case -> value. A character field
// without its trailing blanks (a CR stays), a numeric field as its digits
// without blanks ("" when blank), a memo field as its text.
using Row = std::map<std::string, std::string>;

inline std::vector<Row> ReadRows(const std::string& table_name) {
  std::vector<Row> rows;
  std::unique_ptr<Table> table = Table::Open(table_name + ".dbf");
  if (!table) return rows;
  const std::vector<FieldDef>& fields = table->fields();
  for (table->GoTop(); !table->Eof(); table->Skip(1)) {
    Row row;
    for (size_t i = 0; i < fields.size(); ++i) {
      std::string name = fields[i].name;
      for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
      const int field = static_cast<int>(i);
      std::string value;
      if (fields[i].type == FieldType::kMemo) {
        value = table->GetMemo(field);
      } else {
        value = std::string(table->Raw(field));
        value.erase(value.find_last_not_of(' ') + 1);
        if (fields[i].type == FieldType::kNumeric) {
          value.erase(0, std::min(value.size(), value.find_first_not_of(' ')));
        }
      }
      row[name] = value;
    }
    rows.push_back(std::move(row));
  }
  table->Close();
  return rows;
}

// One field of every row of a table, in record order.
inline std::vector<std::string> Column(const std::string& table, const std::string& field) {
  std::vector<std::string> values;
  for (const Row& row : ReadRows(table)) values.push_back(row.at(field));
  return values;
}

}  // namespace refyears::testing
