// A reference already in the classic shape, "Surname, I., Title (YYYY)
// Source", as Scopus RIS and BibTeX exports and the classic layout of Scopus
// CSV exports give it: taken apart without changing a byte.
#pragma once

#include <string_view>

#include "reference/parts.h"

namespace refyears::reference {

// The authors are the leading "Surname, I." pairs; the year is the first
// "(YYYY)" of the rest.
Parts ClassicParts(std::string_view text);

}  // namespace refyears::reference
