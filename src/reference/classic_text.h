// A reference already in the classic shape, "Surname, I., Title (YYYY)
// Source", as Scopus RIS and BibTeX exports and the classic layout of Scopus
// CSV exports give it: taken apart without changing a byte.
#pragma once

#include <string_view>

#include "reference/parts.h"

namespace refyears::reference {

// The authors as the written text reads (written_reader.h); the year the
// first "(YYYY)", as the run's rule reads it.
Parts ClassicParts(std::string_view text);

}  // namespace refyears::reference
