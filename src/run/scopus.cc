#include "run/scopus.h"

#include "console/output.h"
#include "import/abstract_export.h"
#include "import/normaliser.h"
#include "import/record_parser.h"
#include "import/staging_load.h"
#include "run/reset.h"
#include "base/error.h"
#include "storage/layouts.h"
#include "storage/workareas.h"

namespace refyears {

void SCOPUS() {
  CallLevel level("SCOPUS", __LINE__);
  SetConsole(false);
  NormaliseExport();
  SetConsole(true);

  // The staging table, loaded from the cleaned export.
  DBSELECTAREA(1);
  DefineTable("data", DataLayout(), StructureStart::kRecreate);
  DBSDF("scopus.txt");

  // The result tables, each left open and empty in its own area.
  DBSELECTAREA(2);
  DefineTable("ti", TiLayout(), StructureStart::kEmpty);
  DBUSEAREA("ti");
  DBSELECTAREA(3);
  DefineTable("au", AuLayout(), StructureStart::kEmpty);
  DBSELECTAREA(4);
  DefineTable("cs", CsLayout(), StructureStart::kEmpty);
  DBSELECTAREA(5);
  DefineTable("kw", KwLayout(), StructureStart::kEmpty);
  DBSELECTAREA(6);
  DefineTable("cr", CrLayout(), StructureStart::kEmpty);

  ParseRecords();
  ExportAbstracts();
  Reset();
}

}  // namespace refyears
