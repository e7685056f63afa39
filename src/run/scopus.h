// The import: "scopus.ris" into the tables data, ti, au, cs, kw and cr, and the
// abstracts into "abstract.txt". Ends with a reset.
#pragma once

#include "base/error.h"

namespace refyears {

void SCOPUS(CallSite caller = CallSite::Here());

}  // namespace refyears
