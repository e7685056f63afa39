// Text primitives. A text is a byte string: one character is one byte,
// positions are 1-based, comparisons use unsigned byte values, and no
// character encoding is interpreted.
//
//   AT(",", "a,b,c") == 2        RAT(",", "a,b,c") == 4      AT("", "abc") == 0
//   SUBSTR("abc", 0) == "abc"    SUBSTR("abc", -2) == "bc"   SUBSTR("abc", 4) == ""
//   SUBSTR("abc", 2, 0) == ""    SUBSTR("abc", 2, 9) == "bc"
//   TRIM("ab \r ") == "ab \r"    LTRIM("\t\r\n x") == "x"
//   STRTRAN("aaa", "aa", "b") == "ba"
//   STR(1) == "         1"       STR(12345, 4) == "****"
//   VAL("199)") == 199           VAL("12.") == 12.0 (fractional)   VAL("- 5") == 0
//   INT(1999 / 100) == 19        INT(-18.5) == -18
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/number.h"

namespace refyears {

using Text = std::string;

inline int64_t LEN(std::string_view s) { return static_cast<int64_t>(s.size()); }
Text SPACE(int64_t n);  // "" for n <= 0

// True when `text` begins with `lower_prefix`, ASCII letters of `text` taken
// in lower case (the prefix is given in lower case).
bool StartsWithNoCase(std::string_view text, std::string_view lower_prefix);

// True when t occurs in s; false when t is empty or longer than s.
bool Contains(std::string_view s, std::string_view t);  // t $ s

int64_t AT(std::string_view t, std::string_view s);   // 0 when absent, t empty or longer
int64_t RAT(std::string_view t, std::string_view s);  // 0 when absent, t empty or longer
Text SUBSTR(std::string_view s, int64_t start);
Text SUBSTR(std::string_view s, int64_t start, int64_t count);
Text TRIM(std::string_view s);                    // removes trailing 0x20 only
std::string_view TrimmedEnd(std::string_view s);  // TRIM without the copy
Text LTRIM(std::string_view s);                   // removes leading blank, tab, LF and CR
Text STRTRAN(std::string_view s, std::string_view t, std::string_view r);

Text STR(int64_t n);                 // right-aligned in 10 (20 outside -999999999..9999999999)
Text STR(int64_t n, int64_t width);  // asterisks when it does not fit
Number VAL(std::string_view s);
int64_t INT(Number x);

// The prefix comparison, the only text comparison of the run: a < 0, 0 or > 0
// result, where 0 ("equal") means the right operand is a prefix of the left.
int PrefixCompare(std::string_view left, std::string_view right);
inline bool TextEquals(std::string_view left, std::string_view right) {
  return PrefixCompare(left, right) == 0;
}
inline bool TextGreater(std::string_view left, std::string_view right) {
  return PrefixCompare(left, right) > 0;
}

}  // namespace refyears
