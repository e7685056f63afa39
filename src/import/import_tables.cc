#include "import/import_tables.h"

#include "import/staging_load.h"
#include "storage/layouts.h"

namespace refyears {

StagedText SetUpImportTables(const std::string& cleaned, CallSite where) {
  NoteCall(where);
  DefineStagingTable();
  StagedText staged;
  DBSDF(cleaned, staged);
  DefineResultTables();
  return staged;
}

}  // namespace refyears
