// The range filter and percentile ranks on `median` (area 1): rows outside
// BYEAR..EYEAR (both kept, compared as numbers) removed, the "rpys" index on
// the negated count, and for the N-th of VCOUNT rows in that order (equal
// counts: the earlier year first) the rank (100 (VCOUNT - N) + 50) / VCOUNT
// stored in `quantile`. A range without rows leaves `median` empty with an
// empty index.
#pragma once

#include "base/error.h"
#include "base/number.h"

namespace refyears {

void RangeAndRanks(Number BYEAR, Number EYEAR, CallSite caller = CallSite::Here());

}  // namespace refyears
