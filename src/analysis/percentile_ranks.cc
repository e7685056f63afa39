#include "analysis/percentile_ranks.h"

#include <cstdint>

#include "base/error.h"
#include "storage/layouts.h"
#include "storage/workareas.h"

namespace refyears {

void RangeAndRanks(Number BYEAR, Number EYEAR, CallSite caller) {
  CallLevel level("RangeAndRanks", caller);
  DBSELECTAREA(area::kWork);

  // Range filter: both ends are kept; the comparisons are numeric.
  DBEVAL([] { DBDELETE(); }, [&] { return FieldNumber("rpy") < BYEAR; });
  DBEVAL([] { DBDELETE(); }, [&] { return FieldNumber("rpy") > EYEAR; });
  DBPACK();

  // Descending count; equal counts keep their record order, the earlier year first.
  DBCREATEINDEX("rpys", "-rpys");

  int64_t VCOUNT = 0;
  DBEVAL([&] { ++VCOUNT; });

  // The percentile rank of the N-th of VCOUNT years: the middle of its share
  // of the 0..100 scale, (100 (VCOUNT - N) + 50) / VCOUNT. One year ranks 50,
  // four years 87.5, 62.5, 37.5 and 12.5. Writing `quantile` leaves the key
  // unchanged, so the walk visits every row once. With no rows left nothing
  // is divided.
  DBGOTOP();
  int64_t N = 1;
  while (!EOF_()) {
    FieldPut("quantile", Number(100 * (VCOUNT - N) + 50) / Number(VCOUNT));
    ++N;
    DBSKIP(1);
  }
}

}  // namespace refyears
