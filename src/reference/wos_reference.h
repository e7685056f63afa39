// A cited reference of Web of Science, "Marx W, 2014, J ASSOC INF SCI TEC,
// V65, P751, DOI 10.1002/asi.23089": the author's name in the classic form,
// the year in parentheses before the rest, "Marx, W., (2014) J ASSOC INF SCI
// TEC, V65, P751, DOI 10.1002/asi.23089".
#pragma once

#include <string_view>

#include "reference/parts.h"

namespace refyears::reference {

Parts WosReferenceParts(std::string_view reference);

}  // namespace refyears::reference
