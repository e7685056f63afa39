// The five-year median deviation: `median` (area 1) loaded from "rpys.dbf" and
// every year from the third on given its count minus the median of its window
// (the two years before it, itself and the two after it; counts past the last
// year are 0). The first two rows keep a blank `median`, which differs in the
// file from a deviation of 0. `median` stays open in area 1. A missing
// "rpys.dbf" or `median` goes to the installed error handling.
#pragma once

#include "base/error.h"

namespace refyears {

void MedianDeviation(CallSite caller = CallSite::Here());

}  // namespace refyears
