// The range filter and percentile ranks on `median` (area 1): rows outside
// BYEAR..EYEAR removed, the "rpys" index on the negated count, ranks stored
// in `quantile`.
#pragma once

#include "storage/number.h"

namespace refyears {

void RangeAndRanks(Number BYEAR, Number EYEAR);

}  // namespace refyears
