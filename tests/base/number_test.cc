/*
 * Pins down the arithmetic and ordering of Number, which holds either a 64-bit whole value or a
 * fractional double. Tables of named cases run through shared loops, so a failed expectation
 * prints the expression it belongs to. Results are checked for kind as well as value, because
 * value() gives the same double for a whole 1 and a fractional 1. The large operands are picked
 * where a detour through double would lose the last digit and change the answer.
 */
#include "base/number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace refyears {
namespace {

// Sums, differences and products of whole numbers stay whole; a fractional
// operand makes the result fractional; a division is always fractional.
TEST(Number, KindOfEachResult) {
  struct {
    const char* name;
    Number result;
    // Expected kind, which the value alone can't show: 2 * 0.5 is 1 yet fractional, and 1 / 0
    // gives a fractional 0 rather than an infinity.
    bool whole;
    double value;
  } cases[] = {
      {"2 + 3", Number(2) + Number(3), true, 5},
      {"2 - 3", Number(2) - Number(3), true, -1},
      {"2 * 3", Number(2) * Number(3), true, 6},
      {"2 + 0.5", Number(2) + Number::Fraction(0.5), false, 2.5},
      {"0.5 - 2", Number::Fraction(0.5) - Number(2), false, -1.5},
      {"2 * 0.5", Number(2) * Number::Fraction(0.5), false, 1},
      {"1900 / 100", Number(1900) / Number(100), false, 19.0},
      {"1850 / 100", Number(1850) / Number(100), false, 18.5},
      {"1 / 4", Number(1) / Number(4), false, 0.25},
      {"1 / 0", Number(1) / Number(0), false, 0},
      {"1 / 0.0", Number(1) / Number::Fraction(0.0), false, 0},
      {"0.5 / 0", Number::Fraction(0.5) / Number(0), false, 0},
      {"-(5)", -Number(5), true, -5},
      {"-(0.5)", -Number::Fraction(0.5), false, -0.5},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.result.is_whole(), c.whole) << c.name;
    // Exact equality is fine here because every expected value, such as 18.5 or 0.25, has an exact
    // binary form.
    EXPECT_EQ(c.result.value(), c.value) << c.name;
  }
}

// Whole results beyond the 64-bit range become fractional instead of wrapping.
TEST(Number, WholeOverflowBecomesFractional) {
  Number max(INT64_MAX), min(INT64_MIN);
  struct {
    const char* name;
    Number result;
    double value;
  } cases[] = {
      {"max + 1", max + Number(1), 9223372036854775808.0},
      {"min - 1", min - Number(1), -9223372036854775808.0},
      {"max * 2", max * Number(2), 18446744073709551614.0},
      {"-min", -min, 9223372036854775808.0},
  };
  for (const auto& c : cases) {
    // The kind check matters most for min - 1: its nearest double is -2^63, the same value min
    // itself has.
    EXPECT_FALSE(c.result.is_whole()) << c.name;
    EXPECT_EQ(c.result.value(), c.value) << c.name;
  }
  // One step inside the range must stay whole; whole() is compared because as a double this result
  // would round up to 2^63.
  EXPECT_TRUE((max - Number(1)).is_whole());
  EXPECT_EQ((max - Number(1)).whole(), INT64_MAX - 1);
}

// A quotient of large whole numbers is taken from their exact values.
TEST(Number, DivisionOfLargeWholeNumbers) {
  Number big(int64_t{9007199254740993});  // 2^53 + 1, not a double
  EXPECT_EQ((big / Number(1)).value(), 9007199254740992.0);
  EXPECT_EQ((Number(INT64_MAX) / Number(INT64_MAX)).value(), 1.0);
  // The exact quotient is 3002399751580331. Rounding big to 2^53 before dividing would give
  // 3002399751580330.5 instead.
  EXPECT_EQ((big / Number(3)).value(), 3002399751580331.0);
}

// Values compare exactly, whole against fractional alike.
TEST(Number, CompareIsExact) {
  // INT64_MAX is one less than this but rounds to it as a double, so comparing after conversion
  // would call them equal.
  const double kTwoTo63 = 9223372036854775808.0;
  struct {
    const char* name;
    Number a, b;
    // Exactly -1, 0 or 1, since the loop tests Compare for equality and not just for its sign.
    int expected;
  } cases[] = {
      {"19 = 19.0", Number(19), Number::Fraction(19.0), 0},
      {"19.0 = 19", Number::Fraction(19.0), Number(19), 0},
      {"19 < 19.5", Number(19), Number::Fraction(19.5), -1},
      {"20 > 19.5", Number(20), Number::Fraction(19.5), 1},
      {"-19 > -19.5", Number(-19), Number::Fraction(-19.5), 1},
      {"-20 < -19.5", Number(-20), Number::Fraction(-19.5), -1},
      {"0 = -0.0", Number(0), Number::Fraction(-0.0), 0},
      {"1 < 1 + eps", Number(1), Number::Fraction(1.0 + 0x1p-52), -1},
      {"1 > 1 - eps", Number(1), Number::Fraction(1.0 - 0x1p-53), 1},
      {"2^53 + 1 > 2^53", Number(int64_t{9007199254740993}), Number::Fraction(9007199254740992.0),
       1},
      {"2^53 = 2^53", Number(int64_t{9007199254740992}), Number::Fraction(9007199254740992.0), 0},
      {"max < 2^63", Number(INT64_MAX), Number::Fraction(kTwoTo63), -1},
      {"min = -2^63", Number(INT64_MIN), Number::Fraction(-kTwoTo63), 0},
      {"min > -inf", Number(INT64_MIN), Number::Fraction(-std::numeric_limits<double>::infinity()),
       1},
      {"max < inf", Number(INT64_MAX), Number::Fraction(std::numeric_limits<double>::infinity()),
       -1},
      {"3 < 4", Number(3), Number(4), -1},
      {"min < max", Number(INT64_MIN), Number(INT64_MAX), -1},
      {"0.1 + 0.2 > 0.3", Number::Fraction(0.1) + Number::Fraction(0.2), Number::Fraction(0.3), 1},
      {"1999 / 100 < 20", Number(1999) / Number(100), Number(20), -1},
      {"1900 / 100 = 19", Number(1900) / Number(100), Number(19), 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Compare(c.a, c.b), c.expected) << c.name;
    // Swapping the operands must flip the sign, which also runs each mixed pair with the
    // fractional side first.
    EXPECT_EQ(Compare(c.b, c.a), -c.expected) << c.name << ", reversed";
    EXPECT_EQ(c.a == c.b, c.expected == 0) << c.name;
    EXPECT_EQ(c.a != c.b, c.expected != 0) << c.name;
    EXPECT_EQ(c.a < c.b, c.expected < 0) << c.name;
    EXPECT_EQ(c.a > c.b, c.expected > 0) << c.name;
    EXPECT_EQ(c.a <= c.b, c.expected <= 0) << c.name;
    EXPECT_EQ(c.a >= c.b, c.expected >= 0) << c.name;
  }
}

}  // namespace
}  // namespace refyears
