/*
 * Sets up the import's tables in a fixed order: the staging table comes first because the load
 * fills it as the current table.
 */
#include "import/import_tables.h"

#include "import/staging_load.h"
#include "storage/layouts.h"
#include "storage/table.h"
#include "storage/workareas.h"

namespace refyears {

StagingState SetUpImportTables(const std::string& cleaned, CallSite where) {
  NoteCall(where);
  DefineStagingTable();
  StagingState state;
  if (Table* staging = CurrentTable()) state.load = ParallelLoad::Start(cleaned, *staging);
  // Without a parallel load, DBSDF loads the export here.
  if (state.load == nullptr) DBSDF(cleaned, state.staged);
  DefineResultTables();
  return state;
}

}  // namespace refyears
