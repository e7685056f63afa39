// The text of a cited reference as the converter writes it, checked so that
// the run reads the year the source gives and that its line fits one staging
// record whole.
#pragma once

#include <string>
#include <vector>

#include "reference/parts.h"

namespace refyears::reference {

// A cited reference as it is written, with the year that the source gives for
// it (0 when it gives none).
struct CitedReference {
  std::string text;
  int year = 0;
};

// The longest reference text written: the first reference shares its line
// with "N1  - References: " and every line carries "; " and possibly a leading
// blank, and the run's normaliser cuts lines of 900 bytes or more.
inline constexpr size_t kMaxReferenceBytes = 879;

// The text to write, with what had to be changed recorded in `changes`:
// parentheses that the year rule would misread become brackets, an author list
// too long for the line becomes "First, A., et al.", and a text still too long
// is cut. The parts are written as they are when nothing had to change.
CitedReference FinishReference(Parts parts, std::vector<std::string>& changes);

}  // namespace refyears::reference
