// Numbers of the run: a whole number (64-bit signed) or a fractional number
// (IEEE double). Sums, differences and products of whole numbers stay whole;
// every division is fractional, and a division by zero gives 0.
#pragma once

#include <cstdint>

namespace refyears {

class Number {
 public:
  constexpr Number() = default;
  constexpr Number(int64_t whole) : whole_(whole) {}  // NOLINT: numbers mix freely
  constexpr Number(int whole) : whole_(whole) {}      // NOLINT
  static constexpr Number Fraction(double value) {
    Number n;
    n.is_whole_ = false;
    n.fraction_ = value;
    return n;
  }

  constexpr bool is_whole() const { return is_whole_; }
  // The whole value; a fractional number is cut toward zero, held at the
  // limits of a whole number when beyond them, and 0 when not a number.
  constexpr int64_t whole() const {
    if (is_whole_) return whole_;
    if (!(fraction_ == fraction_)) return 0;
    if (fraction_ >= 9223372036854775807.0) return INT64_MAX;
    if (fraction_ <= -9223372036854775808.0) return INT64_MIN;
    return static_cast<int64_t>(fraction_);
  }
  constexpr double value() const { return is_whole_ ? static_cast<double>(whole_) : fraction_; }

 private:
  bool is_whole_ = true;
  int64_t whole_ = 0;
  double fraction_ = 0.0;
};

Number operator+(Number a, Number b);
Number operator-(Number a, Number b);
Number operator*(Number a, Number b);
Number operator/(Number a, Number b);  // fractional; 0 for a zero divisor
Number operator-(Number a);

// Exact comparisons of values, whole and fractional alike (19 == 19.0).
int Compare(Number a, Number b);
inline bool operator==(Number a, Number b) { return Compare(a, b) == 0; }
inline bool operator!=(Number a, Number b) { return Compare(a, b) != 0; }
inline bool operator<(Number a, Number b) { return Compare(a, b) < 0; }
inline bool operator>(Number a, Number b) { return Compare(a, b) > 0; }
inline bool operator<=(Number a, Number b) { return Compare(a, b) <= 0; }
inline bool operator>=(Number a, Number b) { return Compare(a, b) >= 0; }

}  // namespace refyears
