// The import: "scopus.ris" into the tables data, ti, au, cs, kw and cr, and the
// abstracts into "abstract.txt". Ends with a reset.
#pragma once

namespace refyears {

void SCOPUS();

}  // namespace refyears
