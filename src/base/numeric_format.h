// The text a numeric field stores: decimal digits right-aligned in the width,
// blanks on the left, a point and `decimals` digits when decimals > 0, "-"
// directly before the first digit of a negative number.
//
// Fractional numbers are rounded to `decimals` places with halves away from
// zero, judged on the value's first 16 significant decimal digits, so 8.995
// (held in binary just below it) still gives "9.00". A negative number that
// rounds to zero is written without its sign. Whole numbers are written exactly.
//
//   FormatNumeric(5, 7, 2)          == "   5.00"
//   FormatNumeric(200.0 / 3, 7, 2)  == "  66.67"
//   FormatNumeric(-0.001, 7, 2)     == "   0.00"
//   FormatNumeric(19.5, 4, 0)       == "  20"
//   FormatNumeric(123456, 5, 0)     == std::nullopt  (does not fit)
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/number.h"

namespace refyears {

std::optional<std::string> FormatNumeric(Number value, int width, int decimals);

// FormatNumeric(n, width, 0) written into out[0, width) without a string of
// its own, for the fields that take many numbers; false, and nothing written,
// when it does not fit.
bool FormatWholeNumeric(int64_t n, int width, char* out);

// The number a numeric field's text holds; blanks (and asterisks) read as 0.
Number ParseNumeric(std::string_view text, int decimals);

}  // namespace refyears
