// Author, address and keyword rows: each author ("AU"), address ("AD") and
// keyword ("KW") line of a paper becomes one row of `au` (area 3), `cs`
// (area 4) or `kw` (area 5) under the paper's number. Values longer than a
// field are cut to its width; the splits always work on the whole value.
//
// The splits cut at commas with two fixed extractions:
//   before the comma: the characters before it; "" when there is none.
//   after the comma:  from the second character after it (the comma and the
//                     blank behind it are skipped); without a comma, the
//                     value less its first character.
//
//   SplitAuthor("Kiss, A.")  -> last_name "Kiss", initials "A."
//   SplitAuthor("Kiss,A.")   -> last_name "Kiss", initials "."
//   SplitAuthor("Kiss A.")   -> last_name "",     initials "iss A."
#pragma once

#include <string_view>

#include "base/text.h"

namespace refyears {

struct AuthorName {
  Text last_name;  // `lastn`: before the first comma
  Text initials;   // `init`: after the first comma
};
AuthorName SplitAuthor(std::string_view value);

// 'Dept A, Univ B, Street C, City E, Country F' gives dept 'Dept A', univ
// 'Univ B', street 'Street C', city 'Street C, City E', country 'Country F'.
struct AddressParts {
  Text dept;        // before the first comma
  Text after_dept;  // after the first comma (the address from its second part)
  Text univ;        // `after_dept` before its first comma
  Text after_univ;  // `after_dept` after its first comma (from the third part)
  Text street;      // `after_univ` before its first comma: the third part
  Text city;        // `after_univ` before its last comma: third to next-to-last part
  Text country;     // after the last comma of the address
};
AddressParts SplitAddress(std::string_view value);

// Each appends one row to its table (selecting its work area) and fills it;
// the staging cursor is not touched.
void AppendAuthorRow(std::string_view paper, std::string_view value);
void AppendAddressRow(std::string_view paper, std::string_view value);
void AppendKeywordRow(std::string_view paper, std::string_view value);

}  // namespace refyears
