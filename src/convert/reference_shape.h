// A cited reference in the classic Scopus RIS shape, "Kang, W., Huang, Y.,
// (2016) Proc. IEEE, 104, pp. 2040-2061", checked so that the run reads the
// year the source gives and that its line fits one staging record whole.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "convert/paper.h"

namespace refyears::convert {

// A reference taken apart: the authors in "Surname, I." form and the text that
// follows them. `year_begin`/`year_end` mark the year token "(YYYY)" inside
// `rest` when there is one (year_end == 0 otherwise).
struct ReferenceParts {
  std::vector<std::string> authors;
  std::string rest;
  int year = 0;
  size_t year_begin = 0;
  size_t year_end = 0;
  std::vector<std::string> notes;  // what the splitter decided, for the log
};

// Parts with the year moved in front of the rest: "(YYYY) rest".
ReferenceParts YearFirst(std::vector<std::string> authors, std::string_view rest, int year);

// Parts of a classic reference text, "Surname, I., Title (YYYY) Source", kept
// byte for byte: the authors are the leading "Surname, I." pairs.
ReferenceParts ClassicParts(std::string_view text);

// The longest reference text written: the first reference shares its line
// with "N1  - References: " and every line carries "; " and possibly a leading
// blank, and the run's normaliser cuts lines of 900 bytes or more.
inline constexpr size_t kMaxReferenceBytes = 879;

// Builds the text to write and records in `changes` what had to be changed:
// parentheses that the year rule would misread become brackets, an author list
// too long for the line becomes "First, A., et al.", and a text still too long
// is cut.
CitedReference FinishReference(ReferenceParts parts, std::vector<std::string>& changes);

}  // namespace refyears::convert

namespace refyears::convert {

// Finishes every reference and appends it to the paper, noting each change in
// the paper's change list with the reference's position.
void AddReferences(Paper& paper, std::vector<ReferenceParts> references);

}  // namespace refyears::convert
