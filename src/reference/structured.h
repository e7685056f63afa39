// A cited reference given field by field, as the free sources give them
// (Crossref's "reference" objects, the records of cited works of OpenAlex and
// Crossref): written "(YYYY) Title, Source, Vol, pp. first-last, DOI x" after
// the authors, with each part's place set as it is written, not read back.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "reference/parts.h"

namespace refyears::reference {

struct WorkFields {
  std::vector<std::string> authors;  // "Surname, I."
  int year = 0;                      // 0 when not given
  std::string_view title, source, volume, first_page, last_page, doi;
};

// Parentheses in the fields become brackets, so that only the year reads as
// one; line breaks become blanks.
Parts StructuredParts(const WorkFields& fields);

}  // namespace refyears::reference
