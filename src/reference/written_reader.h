// Reads a cited-reference text as the run stores it back into its parts:
// where the authors, the year, the title, the source, the volume, the first
// page and the DOI stand. The shapes read:
//   Scopus, with a title:  Greaves, S., Kanai, Y., Shingled recording (2010) IEEE Trans. Magn.,
//                          46 (6), pp. 1460-1463. , DOI 10.1109/x;
//   Scopus, no title:      Kang, W., Huang, Y., (2016) Proc. IEEE, 104, pp. 2040-2061
//   the converter's, title after the year:
//                          Cheng, M., (2025) Global burden of back pain, Spine, 50, pp. 1-9
//   no author:             (2009) Angew. Chem., 121, pp. 10093-10097
//   Web of Science:        Marx W, 2014, J ASSOC INF SCI TEC, V65, P751, DOI 10.1002/asi.23089
// A part the text does not show stays empty. No part is changed: folding
// and the words compared are the matcher's.
#pragma once

#include <cstddef>
#include <string_view>

#include "reference/parts.h"

namespace refyears::reference {

// Fills `*at` (its buffers reused: no allocation per text once they have
// grown) with the parts of `text`; `at->located` is set.
void ReadWritten(std::string_view text, PartSpans* at);

// "Anonymous", "[Anonymous]", "Anon", "[No author name available]", or no
// letter at all: an author that names nobody.
bool IsAnonymousAuthor(std::string_view author);

// Only the year and the author list (`at->located` is not set): for a text
// whose other parts are not needed.
void ReadAuthorList(std::string_view text, PartSpans* at);

// The name form of one author written at `author` in `text`: "Greaves, S."
// (surname and initials), "Marx W" (initials after the surname), or an
// organisation or a name alone (no initials).
Name ReadName(std::string_view text, Span author);

// A text this long may have been cut by the 254-character field the run
// stores it in.
inline constexpr std::size_t kMayBeCut = 240;

// The DOI of `text`, "10.<registrant>/<suffix>", or an empty span when there
// is none or when it runs to the end of a text long enough to have been cut
// (so may be incomplete).
Span FindDoi(std::string_view text);

}  // namespace refyears::reference
