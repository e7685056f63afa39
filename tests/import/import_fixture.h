// Helpers of the import tests: a small export run through the import steps up
// to the record parser in the current (scratch) directory; the result tables
// are read back with support/table_reader.h.
#pragma once

#include <string>
#include <vector>

#include "import/import_tables.h"
#include "import/normaliser.h"
#include "import/record_parser.h"
#include "storage/workareas.h"
#include "support/support.h"
#include "support/table_reader.h"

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

}  // namespace refyears::testing
