#include "base/text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace refyears {
namespace {

constexpr char kBlank = ' ';

bool IsLeadingSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The decimal digits of n with "-" in front when negative; exact for INT64_MIN.
std::string Digits(int64_t n) {
  char text[24];
  auto end = std::to_chars(text, text + sizeof text, n).ptr;
  return std::string(text, end);
}

// The 0-based index where SUBSTR begins, or s.size() when it gives "".
size_t StartIndex(std::string_view s, int64_t start) {
  int64_t length = LEN(s);
  if (start > length) return s.size();
  if (start > 0) return static_cast<size_t>(start - 1);
  if (start == 0) return 0;
  // A negative start counts from the end; before the first byte it clips to it.
  int64_t from_end = length + start;  // no overflow: length >= 0 > start
  return from_end < 0 ? 0 : static_cast<size_t>(from_end);
}

}  // namespace

Text SPACE(int64_t n) { return n <= 0 ? Text() : Text(static_cast<size_t>(n), kBlank); }

bool Contains(std::string_view s, std::string_view t) { return AT(t, s) != 0; }

int64_t AT(std::string_view t, std::string_view s) {
  if (t.empty() || t.size() > s.size()) return 0;
  size_t at = s.find(t);
  return at == std::string_view::npos ? 0 : static_cast<int64_t>(at) + 1;
}

int64_t RAT(std::string_view t, std::string_view s) {
  if (t.empty() || t.size() > s.size()) return 0;
  size_t at = s.rfind(t);
  return at == std::string_view::npos ? 0 : static_cast<int64_t>(at) + 1;
}

Text SUBSTR(std::string_view s, int64_t start) { return Text(s.substr(StartIndex(s, start))); }

Text SUBSTR(std::string_view s, int64_t start, int64_t count) {
  if (count <= 0) return Text();
  std::string_view rest = s.substr(StartIndex(s, start));
  return Text(rest.substr(
      0, static_cast<uint64_t>(count) < rest.size() ? static_cast<size_t>(count) : rest.size()));
}

std::string_view TrimmedEnd(std::string_view s) {
  size_t end = s.size();
  // Thirty-two and then eight blanks at a time first: a field of the staging
  // table is mostly the blanks that pad it to 999 characters, and every
  // record is trimmed.
  constexpr uint64_t kEightBlanks = 0x2020202020202020ULL;
  uint64_t word;
  while (end >= 4 * sizeof word) {
    uint64_t words[4];
    std::memcpy(words, s.data() + end - sizeof words, sizeof words);
    if (((words[0] ^ kEightBlanks) | (words[1] ^ kEightBlanks) | (words[2] ^ kEightBlanks) |
         (words[3] ^ kEightBlanks)) != 0) {
      break;
    }
    end -= sizeof words;
  }
  while (end >= sizeof word) {
    std::memcpy(&word, s.data() + end - sizeof word, sizeof word);
    if (word != kEightBlanks) break;
    end -= sizeof word;
  }
  while (end > 0 && s[end - 1] == kBlank) --end;
  return s.substr(0, end);
}

Text TRIM(std::string_view s) { return Text(TrimmedEnd(s)); }

Text LTRIM(std::string_view s) {
  size_t begin = 0;
  while (begin < s.size() && IsLeadingSpace(s[begin])) ++begin;
  return Text(s.substr(begin));
}

Text STRTRAN(std::string_view s, std::string_view t, std::string_view r) {
  if (t.empty() || t.size() > s.size()) return Text(s);
  Text out;
  out.reserve(s.size());
  size_t from = 0;
  for (size_t at = s.find(t); at != std::string_view::npos; at = s.find(t, from)) {
    out.append(s, from, at - from);
    out.append(r);
    from = at + t.size();  // the scan resumes after the replaced text
  }
  out.append(s, from);
  return out;
}

Text STR(int64_t n) {
  constexpr int64_t kNarrowMin = -999999999;
  constexpr int64_t kNarrowMax = 9999999999;
  return STR(n, n >= kNarrowMin && n <= kNarrowMax ? 10 : 20);
}

Text STR(int64_t n, int64_t width) {
  std::string digits = Digits(n);
  if (width <= 0) return Text();
  if (LEN(digits) > width) return Text(static_cast<size_t>(width), '*');
  return SPACE(width - LEN(digits)) + digits;
}

Number VAL(std::string_view s) {
  size_t p = 0;
  while (p < s.size() && IsLeadingSpace(s[p])) ++p;
  bool negative = false;
  if (p < s.size() && (s[p] == '-' || s[p] == '+')) {
    negative = s[p] == '-';
    ++p;
  }
  size_t whole_begin = p;
  while (p < s.size() && IsDigit(s[p])) ++p;
  size_t whole_end = p;
  bool point = p < s.size() && s[p] == '.';
  size_t fraction_begin = point ? p + 1 : p;
  size_t fraction_end = fraction_begin;
  while (fraction_end < s.size() && IsDigit(s[fraction_end])) ++fraction_end;

  bool any_digit = whole_end > whole_begin || fraction_end > fraction_begin;
  if (!any_digit) return Number(0);

  std::string_view whole = s.substr(whole_begin, whole_end - whole_begin);
  if (!point) {
    // Digits beyond the 64-bit range are read as the nearest double instead of
    // wrapping around.
    uint64_t magnitude = 0;
    bool fits = true;
    for (char c : whole) {
      uint64_t digit = static_cast<uint64_t>(c - '0');
      if (magnitude > (UINT64_MAX - digit) / 10) {
        fits = false;
        break;
      }
      magnitude = magnitude * 10 + digit;
    }
    uint64_t limit = static_cast<uint64_t>(INT64_MAX) + (negative ? 1 : 0);
    if (fits && magnitude <= limit) {
      return Number(negative ? static_cast<int64_t>(0 - magnitude)
                             : static_cast<int64_t>(magnitude));
    }
  }
  // The digits as plain decimal text, read by the locale-independent parser.
  std::string number = negative ? "-" : "";
  number.append(whole.empty() ? std::string_view("0") : whole);
  if (fraction_end > fraction_begin) {
    number += '.';
    number.append(s.substr(fraction_begin, fraction_end - fraction_begin));
  }
  double x = 0.0;
  auto result = std::from_chars(number.data(), number.data() + number.size(), x);
  if (result.ec == std::errc::result_out_of_range) {
    x = negative ? -HUGE_VAL : HUGE_VAL;  // only from hundreds of digits
  }
  return Number::Fraction(x);
}

int64_t INT(Number x) {
  if (x.is_whole()) return x.whole();
  // Multiplying by the double next above 1 lifts a quotient such as 1999 / 100
  // that lies just below its decimal value back over it before the cut.
  constexpr double kNextAboveOne = 1.0 + 0x1p-52;
  double lifted = x.value() * kNextAboveOne;
  if (std::isnan(lifted)) return 0;
  constexpr double kTwoTo63 = 9223372036854775808.0;
  if (lifted >= kTwoTo63) return INT64_MAX;
  if (lifted <= -kTwoTo63) return INT64_MIN;
  return static_cast<int64_t>(lifted);  // cuts toward zero
}

int PrefixCompare(std::string_view left, std::string_view right) {
  if (right.empty()) return 0;
  if (left.empty()) return -1;
  size_t common = left.size() < right.size() ? left.size() : right.size();
  for (size_t i = 0; i < common; ++i) {
    unsigned char l = static_cast<unsigned char>(left[i]);
    unsigned char r = static_cast<unsigned char>(right[i]);
    if (l != r) return l < r ? -1 : 1;
  }
  return left.size() >= right.size() ? 0 : -1;
}

bool StartsWithNoCase(std::string_view text, std::string_view lower_prefix) {
  if (text.size() < lower_prefix.size()) return false;
  for (size_t i = 0; i < lower_prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower_prefix[i]) return false;
  }
  return true;
}

}  // namespace refyears
