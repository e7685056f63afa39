#include "run/scopus.h"

#include "base/error.h"
#include "console/output.h"
#include "import/abstract_export.h"
#include "import/import_tables.h"
#include "import/normaliser.h"
#include "import/record_parser.h"
#include "run/alternate_lines.h"
#include "run/reset.h"
#include "storage/layouts.h"
#include "storage/workareas.h"

namespace refyears {

void SCOPUS(CallSite caller) {
  CallLevel level("SCOPUS", caller);
  SetConsole(false);
  NormaliseExport();
  SetConsole(true);

  // The staging table, loaded from the cleaned export, and the result
  // tables, each left open and empty in its own area.
  StagingState staging = SetUpImportTables("scopus.txt");

  ParseRecords(staging);
  AlternateLines abstract_lines;
  ExportAbstracts(abstract_lines);
  Reset();
}

}  // namespace refyears
