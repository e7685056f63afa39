// Year counts and gap filling: `cr` indexed by "rpy" in area 1, the counts into
// `rpys2` (area 2, indexed by "rpy2"), the missing years appended, and
// "rpys.dbf" copied in year order. Defines `rpys2` and `median` on the way.
//
// The series runs from the smallest cited year with its last two digits set
// to 0 up to the latest cited year, one row per year; rows of `cr` without a
// year count nowhere, and an empty `cr` gives an empty series. All tables are
// closed at the end. Engine failures go to the installed error handling; when
// rpy.ntx cannot be made and that is passed over, the counts are still one row
// per year.
#pragma once

#include "base/error.h"

namespace refyears {

void CountYears(CallSite caller = CallSite::Here());

}  // namespace refyears
