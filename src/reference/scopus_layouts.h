// The four layouts of the References cell of a Scopus CSV export, told apart
// per cell, and the splitter that turns a cell into single references:
//   a  classic:  "Surname, I., Title (YYYY) Source, 12 (3), pp. a-b" with "; "
//   b  2023-25:  "Kang W., Huang Y., Proc. IEEE, 104, pp. 2040-2061, (2016)"
//   c  2025-26:  "Cheng M.; Xue Y.; Cui M., Title, Spine, 50, (2025)": "; "
//                also stands between co-authors
//   d  2025:     "Paus, Ralf, The biology of hair follicles, ..., (1999)":
//                the first author only, in full
#pragma once

#include <string_view>
#include <vector>

#include "reference/parts.h"

namespace refyears::reference {

enum class Layout { kNone, kClassic, kYearLast, kSplitAuthors, kFirstAuthorFull };

// "a", "b", "c", "d" or "-".
const char* LayoutName(Layout layout);

// The layout of one References cell; `hint` (the layout of the cells before)
// decides when the cell itself does not.
Layout DetectLayout(std::string_view cell, Layout hint);

// The references of a cell in the given layout, taken apart for shaping.
std::vector<Parts> SplitReferences(std::string_view cell, Layout layout);

}  // namespace refyears::reference
