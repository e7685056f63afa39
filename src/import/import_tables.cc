#include "import/import_tables.h"

#include "import/staging_load.h"
#include "storage/layouts.h"

namespace refyears {

void SetUpImportTables(const std::string& cleaned, CallSite where) {
  NoteCall(where);
  DefineStagingTable();
  DBSDF(cleaned);
  DefineResultTables();
}

}  // namespace refyears
