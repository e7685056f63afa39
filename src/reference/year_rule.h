// The year that refyears reads from a cited reference: the number in the four
// characters after the first "(", else after the first "(" that follows the
// first ")". The converter checks every reference it writes against it.
#pragma once

#include <string_view>

namespace refyears::reference {

// The year the run would store for `text`, 0 when it stores none.
int RunYearRule(std::string_view text);

// A four-digit year in parentheses, "(1999)" or "(1999a)".
struct YearToken {
  size_t begin = 0;  // position of "("
  size_t end = 0;    // position after ")"
  int year = 0;      // 0 when not found
};

// The first such token in `text` with a year from 1000 to 2100.
YearToken FirstYearToken(std::string_view text, size_t from = 0);

// The token when `text` ends in one (trailing blanks and a full stop allowed).
YearToken TrailingYearToken(std::string_view text);

// A bare four-digit year field ("2014"), as Web of Science writes it; 0 otherwise.
int BareYear(std::string_view field);

}  // namespace refyears::reference
