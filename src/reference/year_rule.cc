/*
 * Gets a year out of reference text in two ways that can disagree. RunYearRule takes whatever
 * positive number VAL reads in a four-character window, with no range check, while the token
 * functions go through TokenAt and accept only four digits from 1000 to 2100 closed by a
 * parenthesis. A miss is reported as year 0, and no state is kept between calls.
 */
#include "reference/year_rule.h"

#include <cmath>

#include "base/text.h"
#include "base/text_util.h"

namespace refyears::reference {

namespace {

// The windows are read by VAL, the number reader of the run itself.
int YearOf(std::string_view window) {
  double value = VAL(window).value();
  return value > 0 ? static_cast<int>(std::floor(value + 0.5)) : 0;
}

// The number of four ASCII digits.
int FourDigits(std::string_view digits) {
  return (digits[0] - '0') * 1000 + (digits[1] - '0') * 100 + (digits[2] - '0') * 10 +
         (digits[3] - '0');
}

// The ")" must follow the digits directly or after one lowercase letter: in "(1999a)" close moves
// from 5 to 6 and end becomes 7.
YearToken TokenAt(std::string_view text, size_t open) {
  YearToken token;
  if (open + 5 >= text.size()) return token;  // room for four digits and ")"
  std::string_view digits = text.substr(open + 1, 4);
  if (digits.size() < 4 || !IsAllDigits(digits)) return token;
  size_t close = open + 5;
  if (close < text.size() && IsAsciiLower(text[close])) ++close;
  if (close >= text.size() || text[close] != ')') return token;
  int year = FourDigits(digits);
  if (year < 1000 || year > 2100) return token;
  token.begin = open;
  token.end = close + 1;
  token.year = year;
  return token;
}

}  // namespace

int RunYearRule(std::string_view text) {
  size_t open = text.find('(');
  if (open == std::string_view::npos) return 0;
  int year = YearOf(text.substr(open + 1, 4));
  if (year > 0) return year;
  // Second try, when the first window held no positive number: in "A (Ed.) B (1999)" the rest is "
  // B (1999)" and the window "1999". Without another "(" the first four characters of the rest are
  // read.
  size_t close = text.find(')');
  std::string_view rest = close == std::string_view::npos ? text : text.substr(close + 1);
  size_t open2 = rest.find('(');
  std::string_view window =
      open2 == std::string_view::npos ? rest.substr(0, 4) : rest.substr(open2 + 1, 4);
  return YearOf(window);
}

YearToken FirstYearToken(std::string_view text, size_t from) {
  for (size_t open = text.find('(', from); open != std::string_view::npos;
       open = text.find('(', open + 1)) {
    YearToken token = TokenAt(text, open);
    if (token.year != 0) return token;
  }
  return {};
}

YearToken TrailingYearToken(std::string_view text) {
  size_t end = text.size();
  while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '.')) --end;
  if (end < 6 || text[end - 1] != ')') return {};
  size_t open = text.rfind('(', end - 1);
  if (open == std::string_view::npos) return {};
  YearToken token = TokenAt(text, open);
  // The last "(" may belong to an earlier pair: in "(2010) x)" its token ends at 6, short of the
  // trimmed end 9, and is refused.
  if (token.year == 0 || token.end != end) return {};
  return token;
}

int BareYear(std::string_view field) {
  field = Trim(field);
  if (field.size() != 4 || !IsAllDigits(field)) return 0;
  int year = FourDigits(field);
  return year >= 1000 && year <= 2100 ? year : 0;
}

}  // namespace refyears::reference
