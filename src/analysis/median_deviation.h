// The five-year median deviation: `median` (area 1) loaded from "rpys.dbf" and
// every year from the third on given its count minus the median of its window.
#pragma once

namespace refyears {

void MedianDeviation();

}  // namespace refyears
