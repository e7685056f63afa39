// The tables of the import, set up in one place for the run and its tests.
#pragma once

#include <string>

#include "base/error.h"
#include "import/parallel_load.h"

namespace refyears {

// The staging table `data` loaded from the cleaned export `cleaned`, then the
// result tables ti, au, cs, kw and cr, each open and empty in its own area
// (see storage/layouts.h), ready for the record parser. The load runs beside
// the creation of the result tables and the parser where it can (see
// parallel_load.h); the state tells the parser how it stands.
StagingState SetUpImportTables(const std::string& cleaned = "scopus.txt",
                               CallSite where = CallSite::Here());

}  // namespace refyears
