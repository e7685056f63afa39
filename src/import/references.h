// The reference-list reader: the cited references of a paper become rows of
// `cr` (area 6), one row per line of the list, each with its position `crnr`
// and, where the text shows one, the publication year `rpy` of the cited work.
//
// The list is the record that holds "References:" and the staging records
// after it, up to the next tag line or the end of the table. The lines get
// no long-line merge: continuation pieces and blank records are rows of their
// own.
#pragma once

#include <optional>
#include <string_view>

#include "base/number.h"
#include "base/text.h"
#include "import/staging_cursor.h"

namespace refyears {

// True for the first six characters of a tag line: a capital A-Z, a capital or
// a digit, two blanks, "-" and a blank ('UR  - ', 'N1  - '). A reference line
// that merely has "-" in its fifth place ('Ruiz-Feal, I.') is none.
bool IsTagLine(std::string_view pointer);

// The year rule, on the whole reference text. Window 1 is the 4 characters
// after the first "("; when it reads as no number above 0, window 2 is the 4
// characters after the first "(" that follows the first ")" (the first 4
// after that ")" when no "(" follows). The number is read as VAL reads it.
//
//   'Smith, J., (2001) Title'        -> 2001
//   '(Some Org) Report (1998)'       -> 1998
//   'Smith, J. (Ed.) 1999, Title'    -> 199   (window 2 is ' 199')
//   'Doe, A., (In press) Journal'    -> none
//   'Smith, J., Title'               -> none  (no "(")
std::optional<Number> ReferenceYear(std::string_view text);

// Called with the cursor on the record that matched "References:" and its
// record value `value`. The first reference is `value` from the second
// character after its first ":"; every following line until the list ends is
// `pointer` followed by its trimmed `field`. Leaves the cursor on the last
// record of the list (the "References:" record itself when no line follows),
// so that one step forward lands on the record that ended it.
void ReadReferenceList(std::string_view paper, std::string_view value, StagingCursor& cursor);

}  // namespace refyears
