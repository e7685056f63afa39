// The record parser: one walk over the staging table `data` (area 1) filling
// `ti` (2), `au` (3), `cs` (4), `kw` (5) and `cr` (6).
#pragma once

namespace refyears {

void ParseRecords();

}  // namespace refyears
