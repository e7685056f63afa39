#include "base/numeric_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace refyears {
namespace {

std::string Shown(const std::optional<std::string>& text) {
  return text ? "'" + *text + "'" : "nullopt";
}

// A numeric field's text: right-aligned, a point and the decimals, halves away
// from zero, whole numbers exact.
TEST(FormatNumeric, WritesTheFieldText) {
  struct {
    Number value;
    int width, decimals;
    std::optional<std::string> expected;
  } cases[] = {
      {5, 7, 2, "   5.00"},
      {Number::Fraction(200.0 / 3), 7, 2, "  66.67"},
      {Number::Fraction(75.125), 7, 2, "  75.13"},
      {-3, 9, 0, "       -3"},
      {Number::Fraction(-0.001), 7, 2, "   0.00"},
      {Number::Fraction(19.5), 4, 0, "  20"},
      {Number::Fraction(8.995), 7, 2, "   9.00"},
      {Number::Fraction(50.025), 7, 2, "  50.03"},
      {Number::Fraction(0.125), 7, 2, "   0.13"},
      {123456, 5, 0, std::nullopt},
      {12345, 5, 0, "12345"},
      {0, 4, 0, "   0"},
      {1998, 4, 0, "1998"},
      {Number::Fraction(1998.0), 4, 0, "1998"},
      {Number::Fraction(0.0), 7, 2, "   0.00"},
      {Number::Fraction(-0.0), 7, 2, "   0.00"},
      {Number::Fraction(-0.004), 5, 2, " 0.00"},
      {Number::Fraction(-0.005), 5, 2, "-0.01"},
      {Number::Fraction(-2.5), 4, 0, "  -3"},
      {Number::Fraction(-0.5), 4, 0, "  -1"},
      {Number::Fraction(0.5), 4, 0, "   1"},
      {Number::Fraction(0.49), 4, 0, "   0"},
      {Number::Fraction(-0.49), 4, 0, "   0"},
      {Number::Fraction(2.675), 7, 2, "   2.68"},
      {Number::Fraction(1.005), 7, 2, "   1.01"},
      {Number::Fraction(9.995), 7, 2, "  10.00"},
      {Number::Fraction(99.994), 5, 2, "99.99"},
      {Number::Fraction(99.995), 5, 2, std::nullopt},  // rounds to 100.00
      {Number::Fraction(-9.5), 3, 0, "-10"},
      {Number::Fraction(-9.5), 2, 0, std::nullopt},
      {-12, 3, 0, "-12"},
      {-12, 2, 0, std::nullopt},
      {5, 4, 2, "5.00"},
      {5, 3, 2, std::nullopt},
      {Number::Fraction(0.25), 4, 1, " 0.3"},
      {Number::Fraction(1e-300), 7, 2, "   0.00"},
      {Number::Fraction(1e300), 20, 0, std::nullopt},
      {Number::Fraction(std::numeric_limits<double>::infinity()), 20, 0, std::nullopt},
      {Number::Fraction(std::nan("")), 20, 0, std::nullopt},
      {Number::Fraction(1e19), 20, 0, "10000000000000000000"},
      // 17 significant digits are judged on their first 16.
      {Number::Fraction(12345678901234567890.0), 20, 0, "12345678901234570000"},
      {Number::Fraction(0.1 + 0.2), 19, 17, "0.30000000000000000"},
      {INT64_MAX, 19, 0, "9223372036854775807"},
      {INT64_MAX, 18, 0, std::nullopt},
      {INT64_MIN, 20, 0, "-9223372036854775808"},
      {INT64_MIN, 19, 0, std::nullopt},
      {INT64_MIN, 23, 2, "-9223372036854775808.00"},
      {7, 0, 0, std::nullopt},
      {7, -1, 0, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Shown(FormatNumeric(c.value, c.width, c.decimals)), Shown(c.expected))
        << c.value.value() << " in (" << c.width << "," << c.decimals << ")";
    // Whole numbers without decimals, written in place, give the same text.
    if (c.value.is_whole() && c.decimals == 0) {
      std::string field(std::max(c.width, 0) + 1, '#');
      const bool fits = FormatWholeNumeric(c.value.whole(), c.width, field.data());
      EXPECT_EQ(fits, c.expected.has_value()) << c.value.whole() << " in " << c.width;
      const std::string written = field.substr(0, field.size() - 1);
      EXPECT_EQ(written, fits ? *c.expected : std::string(written.size(), '#'))
          << "only the field, and only when it fits";
      EXPECT_EQ(field.back(), '#') << "nothing past the field";
    }
  }
}

// The 16 significant digits decide: one step of the double below 0.125 still
// shows as 0.1250000000000000 and rounds up, while a value whose 16 digits
// are below the half rounds down.
TEST(FormatNumeric, JudgesOnSixteenSignificantDigits) {
  EXPECT_EQ(Shown(FormatNumeric(Number::Fraction(std::nextafter(0.125, 0.0)), 7, 2)), "'   0.13'");
  EXPECT_EQ(Shown(FormatNumeric(Number::Fraction(0.1249999999999999), 7, 2)), "'   0.12'");
  EXPECT_EQ(Shown(FormatNumeric(Number::Fraction(-0.1249999999999999), 7, 2)), "'  -0.12'");
  EXPECT_EQ(Shown(FormatNumeric(Number::Fraction(0.124999999999999), 7, 2)), "'   0.12'");
}

// Every rank of a twenty-year range, 100 * (20 - N) / 20 + 1 / 40, is a
// value like 95.025 held just below it; each must still round up to end in 3.
TEST(FormatNumeric, RanksOfTwentyYearsRoundUp) {
  for (int n = 1; n <= 20; ++n) {
    double rank = 100.0 * (20 - n) / 20 + 1.0 / 40;
    std::optional<std::string> text = FormatNumeric(Number::Fraction(rank), 7, 2);
    ASSERT_TRUE(text) << "rank " << n;
    char expected[16];
    std::snprintf(expected, sizeof expected, "%4d.03", 5 * (20 - n));
    EXPECT_EQ(*text, expected) << "rank " << n;
  }
}

// Eighths are exact halves at the third decimal and round away from zero;
// eighths plus 0.0049999999 lie below the next half and round down, eighths
// plus 0.0050000001 above it and round up. The expected digits come from exact
// decimal arithmetic in units of 10^-10.
TEST(FormatNumeric, EighthsRoundLikeTheirDecimals) {
  const struct {
    const char* name;
    int64_t offset;  // in units of 10^-10
  } offsets[] = {{"k/8", 0}, {"k/8 + 0.0049999999", 49999999}, {"k/8 + 0.0050000001", 50000001}};
  for (const auto& offset : offsets) {
    for (int k = -800; k <= 800; ++k) {
      int64_t exact =
          static_cast<int64_t>(k) * 1250000000 + (k < 0 ? -offset.offset : offset.offset);
      double value = k / 8.0 + (k < 0 ? -1 : 1) * static_cast<double>(offset.offset) * 1e-10;
      // Round the magnitude to hundredths, halves away from zero.
      int64_t magnitude = exact < 0 ? -exact : exact;
      int64_t hundredths = (magnitude + 50000000) / 100000000;
      char expected[24];
      std::snprintf(
          expected, sizeof expected, "%s%lld.%02lld", exact < 0 && hundredths != 0 ? "-" : "",
          static_cast<long long>(hundredths / 100), static_cast<long long>(hundredths % 100));
      std::string padded = std::string(10 - std::string(expected).size(), ' ') + expected;
      EXPECT_EQ(Shown(FormatNumeric(Number::Fraction(value), 10, 2)), "'" + padded + "'")
          << offset.name << " with k = " << k;
    }
  }
}

// A stored text reads back as the number it shows; blanks and asterisks read as 0.
TEST(ParseNumeric, ReadsTheFieldText) {
  struct {
    std::string text;
    int decimals;
    Number expected;
    bool whole;
  } cases[] = {
      {"", 0, 0, true},
      {"    ", 0, 0, true},
      {"*****", 0, 0, true},
      {"*******", 2, 0, true},
      {"  20", 0, 20, true},
      {"1998", 0, 1998, true},
      {"  -3", 0, -3, true},
      {"   5.00", 2, Number::Fraction(5.0), false},
      {"  66.67", 2, Number::Fraction(66.67), false},
      {"  -0.50", 2, Number::Fraction(-0.5), false},
      {"   .50", 2, Number::Fraction(0.5), false},
      {"    5", 2, 5, true},    // no point: whole
      {"  12.7", 0, 12, true},  // a point where no decimals belong: the whole part
      {"-9223372036854775808", 0, INT64_MIN, true},
      {" 9223372036854775807", 0, INT64_MAX, true},
      {"99999999999999999999", 0, INT64_MAX, true},
      {"   -", 0, 0, true},
      {"  .", 2, 0, true},
  };
  for (const auto& c : cases) {
    Number n = ParseNumeric(c.text, c.decimals);
    EXPECT_TRUE(n == c.expected) << "'" << c.text << "' gives " << n.value();
    EXPECT_EQ(n.is_whole(), c.whole) << "'" << c.text << "'";
  }
}

// What is written reads back as the rounded value, in every width and sign.
TEST(ParseNumeric, ReadsBackWhatWasWritten) {
  for (int hundredths = -99999; hundredths <= 99999; hundredths += 7) {
    double value = hundredths / 100.0;
    std::optional<std::string> text = FormatNumeric(Number::Fraction(value), 7, 2);
    ASSERT_TRUE(text) << value;
    EXPECT_TRUE(ParseNumeric(*text, 2) == Number::Fraction(value)) << *text;
  }
  for (int64_t n : {INT64_MIN, int64_t{-1}, int64_t{0}, int64_t{1}, INT64_MAX}) {
    std::optional<std::string> text = FormatNumeric(n, 20, 0);
    ASSERT_TRUE(text) << n;
    EXPECT_EQ(ParseNumeric(*text, 0).whole(), n) << *text;
  }
}

}  // namespace
}  // namespace refyears
