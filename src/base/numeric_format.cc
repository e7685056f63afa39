#include "base/numeric_format.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <system_error>

namespace refyears {
namespace {

// The significant digits a fractional value is judged on.
constexpr int kSignificantDigits = 16;

// A decimal value as a digit string: value = 0.digits * 10^(exponent + 1),
// that is, digits[i] stands for 10^(exponent - i).
struct DecimalDigits {
  bool negative = false;
  std::string digits;  // no leading zero; "0" for zero
  int exponent = 0;
};

// Splits scientific text "d.ddde±x" (as std::to_chars writes it) into digits
// and exponent.
DecimalDigits FromScientific(const char* begin, const char* end) {
  DecimalDigits out;
  const char* p = begin;
  if (p < end && *p == '-') {
    out.negative = true;
    ++p;
  }
  for (; p < end && *p != 'e'; ++p) {
    if (*p >= '0' && *p <= '9') out.digits += *p;
  }
  if (p < end) {
    ++p;  // 'e'
    std::from_chars(*p == '+' ? p + 1 : p, end, out.exponent);
  }
  // Trailing zeros carry no information.
  while (out.digits.size() > 1 && out.digits.back() == '0') out.digits.pop_back();
  return out;
}

// The value's decimal digits: the shortest decimal that reads back as the same
// double, when that has at most 16 significant digits, and otherwise the value
// correctly rounded to 16. The shortest form is what the value was written as
// (8.995 rather than 8.9949999999999992), so a binary value lying just below a
// decimal half still rounds as that decimal does.
DecimalDigits SignificantDigits(double value) {
  char text[64];
  auto shortest = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
  DecimalDigits digits = FromScientific(text, shortest.ptr);
  if (static_cast<int>(digits.digits.size()) <= kSignificantDigits) return digits;
  auto rounded = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific,
                               kSignificantDigits - 1);
  return FromScientific(text, rounded.ptr);
}

// Adds one to a string of decimal digits.
void Increment(std::string& digits) {
  for (size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return;
    }
    digits[i] = '0';
  }
  digits.insert(digits.begin(), '1');
}

// The magnitude in units of 10^-decimals, rounded half away from zero, as a
// digit string without leading zeros ("0" for zero).
std::string RoundedUnits(const DecimalDigits& value, int decimals) {
  const std::string& d = value.digits;
  // Number of digits whose place is at least 10^-decimals.
  int64_t kept = static_cast<int64_t>(value.exponent) + decimals + 1;
  std::string units;
  if (kept <= 0) {
    units = "0";
    // Only the digit in the first dropped place decides; it exists only when kept == 0.
    if (kept == 0 && d[0] >= '5') units = "1";
    return units;
  }
  if (kept >= static_cast<int64_t>(d.size())) {
    units = d + std::string(static_cast<size_t>(kept) - d.size(), '0');
  } else {
    units = d.substr(0, static_cast<size_t>(kept));
    if (d[static_cast<size_t>(kept)] >= '5') Increment(units);
  }
  size_t first = units.find_first_not_of('0');
  return first == std::string::npos ? "0" : units.substr(first);
}

// Writes `units` (a count of 10^-decimals) as "[-]int[.frac]" right-aligned in
// the width, or nullopt when it does not fit.
std::optional<std::string> Layout(bool negative, std::string units, int width, int decimals) {
  if (units == "0") negative = false;  // zero never carries a sign
  size_t d = static_cast<size_t>(decimals);
  if (units.size() <= d) units.insert(0, d + 1 - units.size(), '0');
  std::string text = negative ? "-" : "";
  text.append(units, 0, units.size() - d);
  if (d > 0) {
    text += '.';
    text.append(units, units.size() - d, d);
  }
  if (width < 0 || text.size() > static_cast<size_t>(width)) return std::nullopt;
  return std::string(static_cast<size_t>(width) - text.size(), ' ') + text;
}

std::string WholeDigits(uint64_t magnitude) {
  char text[24];
  auto end = std::to_chars(text, text + sizeof text, magnitude).ptr;
  return std::string(text, end);
}

}  // namespace

bool FormatWholeNumeric(int64_t n, int width, char* out) {
  char text[24];
  char* begin = text + 1;  // room for the sign
  // The magnitude of the most negative value does not fit int64_t.
  const uint64_t magnitude = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  char* const end = std::to_chars(begin, text + sizeof text, magnitude).ptr;
  if (n < 0) *--begin = '-';
  const size_t length = static_cast<size_t>(end - begin);
  if (width < 0 || length > static_cast<size_t>(width)) return false;
  std::memset(out, ' ', static_cast<size_t>(width) - length);
  std::memcpy(out + (static_cast<size_t>(width) - length), begin, length);
  return true;
}

std::optional<std::string> FormatNumeric(Number value, int width, int decimals) {
  if (decimals < 0) decimals = 0;
  if (value.is_whole() && decimals == 0 && width >= 0) {
    std::string text(static_cast<size_t>(width), ' ');
    if (!FormatWholeNumeric(value.whole(), width, text.data())) return std::nullopt;
    return text;
  }
  if (value.is_whole()) {
    int64_t n = value.whole();
    // The magnitude of the most negative value does not fit int64_t.
    uint64_t magnitude = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    std::string units = WholeDigits(magnitude) + std::string(static_cast<size_t>(decimals), '0');
    return Layout(n < 0, units, width, decimals);
  }
  double x = value.value();
  if (!std::isfinite(x)) return std::nullopt;  // no decimal text holds it
  if (x == 0.0) return Layout(false, "0", width, decimals);
  DecimalDigits digits = SignificantDigits(x);
  return Layout(digits.negative, RoundedUnits(digits, decimals), width, decimals);
}

Number ParseNumeric(std::string_view text, int decimals) {
  size_t p = text.find_first_not_of(' ');
  if (p == std::string_view::npos) return Number(0);
  size_t start = p;
  if (text[p] == '-' || text[p] == '+') ++p;
  size_t whole_begin = p;
  while (p < text.size() && text[p] >= '0' && text[p] <= '9') ++p;
  size_t whole_end = p;
  bool point = p < text.size() && text[p] == '.';
  size_t fraction_end = p;
  if (point) {
    fraction_end = p + 1;
    while (fraction_end < text.size() && text[fraction_end] >= '0' && text[fraction_end] <= '9') {
      ++fraction_end;
    }
  }
  bool negative = text[start] == '-';
  // Asterisks (a value that did not fit) and anything else without digits read as 0.
  if (whole_end == whole_begin && fraction_end <= whole_end + 1) return Number(0);

  if (point && decimals > 0) {
    std::string number = negative ? "-" : "";
    number.append(whole_end == whole_begin ? "0"
                                           : text.substr(whole_begin, whole_end - whole_begin));
    number.append(text.substr(whole_end, fraction_end - whole_end));
    if (number.back() == '.') number.pop_back();
    double x = 0.0;
    std::from_chars(number.data(), number.data() + number.size(), x);
    return Number::Fraction(x);
  }
  uint64_t magnitude = 0;
  for (size_t i = whole_begin; i < whole_end; ++i) {
    uint64_t digit = static_cast<uint64_t>(text[i] - '0');
    if (magnitude > (UINT64_MAX - digit) / 10) {
      magnitude = UINT64_MAX;
      break;
    }
    magnitude = magnitude * 10 + digit;
  }
  // Field texts are at most 20 wide, but a foreign file could hold more digits
  // than int64_t: such a value is held at the nearest limit.
  if (negative) {
    if (magnitude > static_cast<uint64_t>(INT64_MAX) + 1)
      magnitude = static_cast<uint64_t>(INT64_MAX) + 1;
    return Number(static_cast<int64_t>(0 - magnitude));
  }
  if (magnitude > static_cast<uint64_t>(INT64_MAX)) magnitude = INT64_MAX;
  return Number(static_cast<int64_t>(magnitude));
}

}  // namespace refyears
