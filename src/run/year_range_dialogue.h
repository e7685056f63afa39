// The year-range dialogue: the console form asking for the initial and the
// last year. Returns both texts read as numbers.
#pragma once

#include "base/error.h"
#include "base/number.h"

namespace refyears {

struct YearRange {
  Number BYEAR;
  Number EYEAR;
};

YearRange YearRangeDialogue(CallSite caller = CallSite::Here());
// The form's defaults as the form would leave them untouched: 0 and the
// current year.
YearRange DefaultYearRange();

}  // namespace refyears
