// Year counts and gap filling: `cr` indexed by "rpy" in area 1, the counts into
// `rpys2` (area 2, indexed by "rpy2"), the missing years appended, and
// "rpys.dbf" copied in year order. Defines `rpys2` and `median` on the way.
#pragma once

namespace refyears {

void CountYears();

}  // namespace refyears
