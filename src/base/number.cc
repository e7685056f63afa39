#include "base/number.h"

#include <cmath>
#include <cstdint>

namespace refyears {
namespace {

// 2^53: every whole number of at most this magnitude is exact as a double.
constexpr int64_t kExactInDouble = int64_t{1} << 53;

// The value of a whole number as a long double, exact on x86-64 (64-bit mantissa).
long double Wide(Number n) {
  return n.is_whole() ? static_cast<long double>(n.whole()) : static_cast<long double>(n.value());
}

// Whole results that leave the 64-bit range become fractional rather than
// wrapping around.
Number Fractional(long double value) { return Number::Fraction(static_cast<double>(value)); }

// Exact comparison of a whole number with a double.
int CompareWholeWithFraction(int64_t whole, double fraction) {
  if (std::isnan(fraction)) return -1;  // not reached by the run; NaN sorts above all
  constexpr double kTwoTo63 = 9223372036854775808.0;
  if (fraction >= kTwoTo63) return -1;
  if (fraction < -kTwoTo63) return 1;
  // Within the range, the cut-off whole part of the double is exact as int64_t.
  double cut = std::trunc(fraction);
  int64_t cut_whole = static_cast<int64_t>(cut);
  if (whole != cut_whole) return whole < cut_whole ? -1 : 1;
  if (fraction > cut) return -1;
  if (fraction < cut) return 1;
  return 0;
}

}  // namespace

Number operator+(Number a, Number b) {
  if (a.is_whole() && b.is_whole()) {
    int64_t sum;
    if (!__builtin_add_overflow(a.whole(), b.whole(), &sum)) return Number(sum);
    return Fractional(Wide(a) + Wide(b));
  }
  return Number::Fraction(a.value() + b.value());
}

Number operator-(Number a, Number b) {
  if (a.is_whole() && b.is_whole()) {
    int64_t difference;
    if (!__builtin_sub_overflow(a.whole(), b.whole(), &difference)) return Number(difference);
    return Fractional(Wide(a) - Wide(b));
  }
  return Number::Fraction(a.value() - b.value());
}

Number operator*(Number a, Number b) {
  if (a.is_whole() && b.is_whole()) {
    int64_t product;
    if (!__builtin_mul_overflow(a.whole(), b.whole(), &product)) return Number(product);
    return Fractional(Wide(a) * Wide(b));
  }
  return Number::Fraction(a.value() * b.value());
}

Number operator/(Number a, Number b) {
  if (b.value() == 0.0) return Number::Fraction(0.0);  // a division by zero gives 0
  if (a.is_whole() && b.is_whole() &&
      (a.whole() > kExactInDouble || a.whole() < -kExactInDouble || b.whole() > kExactInDouble ||
       b.whole() < -kExactInDouble)) {
    // Operands beyond 2^53 would be rounded before dividing; divide them exactly.
    return Fractional(Wide(a) / Wide(b));
  }
  return Number::Fraction(a.value() / b.value());
}

Number operator-(Number a) {
  if (a.is_whole()) {
    if (a.whole() == INT64_MIN) return Fractional(-Wide(a));
    return Number(-a.whole());
  }
  return Number::Fraction(-a.value());
}

int Compare(Number a, Number b) {
  if (a.is_whole() && b.is_whole()) {
    return a.whole() < b.whole() ? -1 : (a.whole() > b.whole() ? 1 : 0);
  }
  if (a.is_whole()) return CompareWholeWithFraction(a.whole(), b.value());
  if (b.is_whole()) return -CompareWholeWithFraction(b.whole(), a.value());
  double x = a.value(), y = b.value();
  if (std::isnan(x) || std::isnan(y)) return std::isnan(x) - std::isnan(y);
  return x < y ? -1 : (x > y ? 1 : 0);
}

}  // namespace refyears
