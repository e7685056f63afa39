#include "base/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/support.h"

namespace refyears {
namespace {

using testing::Printable;
using namespace std::string_literals;

// Every byte value is an ordinary character: NUL and bytes of 0x80 and above
// are searched, cut and counted like letters.
TEST(Text, BytesAreCharacters) {
  const std::string s = "a\0b\xC3\xA9\0"s;
  EXPECT_EQ(LEN(s), 6);
  EXPECT_EQ(AT("\0"s, s), 2);
  EXPECT_EQ(RAT("\0"s, s), 6);
  EXPECT_EQ(AT("\xC3\xA9", s), 4);
  EXPECT_TRUE(Contains(s, "b\xC3"));
  EXPECT_FALSE(Contains(s, "\xA9\xC3"));
  EXPECT_EQ(SUBSTR(s, 2, 3), "\0b\xC3"s);
  EXPECT_EQ(SUBSTR(s, -2), "\xA9\0"s);
  EXPECT_EQ(STRTRAN(s, "\0"s, "-"), "a-b\xC3\xA9-");
  EXPECT_EQ(TRIM("x\0 "s), "x\0"s);
  EXPECT_EQ(LTRIM(" \0x"s), "\0x"s);
}

TEST(Text, SpaceGivesBlanks) {
  EXPECT_EQ(SPACE(3), "   ");
  EXPECT_EQ(SPACE(0), "");
  EXPECT_EQ(SPACE(-5), "");
  EXPECT_EQ(SPACE(100), std::string(100, ' '));
}

// AT and RAT give the first and last position, 0 when t is absent, empty or
// longer than s; $ is true exactly when AT is not 0.
TEST(Text, PositionsOfASearchedText) {
  struct {
    std::string t, s;
    int64_t at, rat;
  } cases[] = {
      {",", "a,b,c", 2, 4}, {"", "abc", 0, 0},           {"abcd", "abc", 0, 0},
      {"abc", "abc", 1, 1}, {"x", "abc", 0, 0},          {"", "", 0, 0},
      {"a", "", 0, 0},      {"aa", "aaaa", 1, 3},        {"c", "abc", 3, 3},
      {"B", "abc", 0, 0},   {"\xFF", "a\xFF\xFF", 2, 3}, {"\r\n", "x\r\ny\r\n", 2, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("t = '" + Printable(c.t) + "', s = '" + Printable(c.s) + "'");
    EXPECT_EQ(AT(c.t, c.s), c.at);
    EXPECT_EQ(RAT(c.t, c.s), c.rat);
    EXPECT_EQ(Contains(c.s, c.t), c.at != 0);
  }
}

// A start of 0 counts as 1, a negative start counts from the end and clips to
// the first byte, a start beyond the end gives ""; a count of 0 or less gives
// "", a larger one runs to the end.
TEST(Text, SubstrStartAndLengthRules) {
  constexpr int64_t kNoCount = INT64_MIN;  // the form without a count
  struct {
    std::string s;
    int64_t start, count;
    std::string expected;
  } cases[] = {
      {"abc", 0, kNoCount, "abc"},
      {"abc", 1, kNoCount, "abc"},
      {"abc", 2, kNoCount, "bc"},
      {"abc", 3, kNoCount, "c"},
      {"abc", 4, kNoCount, ""},
      {"abc", -1, kNoCount, "c"},
      {"abc", -2, kNoCount, "bc"},
      {"abc", -3, kNoCount, "abc"},
      {"abc", -5, kNoCount, "abc"},
      {"", 1, kNoCount, ""},
      {"", 0, kNoCount, ""},
      {"", -1, kNoCount, ""},
      {"abc", 2, 0, ""},
      {"abc", 2, -1, ""},
      {"abc", 2, 9, "bc"},
      {"abc", 2, 1, "b"},
      {"abc", 0, 2, "ab"},
      {"abc", -2, 1, "b"},
      {"abc", -9, 2, "ab"},
      {"abc", 4, 1, ""},
      {"abc", 1, INT64_MAX, "abc"},
      {"abc", INT64_MAX, 1, ""},
      {"abc", INT64_MIN + 1, 1, "a"},
      {"", 1, 1, ""},
  };
  for (const auto& c : cases) {
    std::string got = c.count == kNoCount ? SUBSTR(c.s, c.start) : SUBSTR(c.s, c.start, c.count);
    EXPECT_EQ(got, c.expected) << "SUBSTR('" << c.s << "', " << c.start << ", "
                               << (c.count == kNoCount ? "-" : std::to_string(c.count)) << ")";
  }
}

// What the extraction patterns give when the searched character is absent.
TEST(Text, ExtractionPatternsWithoutTheCharacter) {
  const std::string s = "Paris France";
  EXPECT_EQ(SUBSTR(s, AT(",", s) + 1), s);
  EXPECT_EQ(SUBSTR(s, AT(",", s) + 2), "aris France");
  EXPECT_EQ(SUBSTR(s, RAT(",", s) + 2), "aris France");
  EXPECT_EQ(SUBSTR(s, 1, AT(",", s) - 1), "");
  EXPECT_EQ(SUBSTR(s, 1, RAT(",", s) - 1), "");
  EXPECT_EQ(SUBSTR(s, AT(",", s) + 1, 4), "Pari");
}

TEST(Text, TrimRemovesTrailingBlanksOnly) {
  struct {
    std::string s, expected;
  } cases[] = {
      {"ab \r ", "ab \r"}, {"   ", ""},      {"", ""},         {"ab", "ab"},
      {" ab ", " ab"},     {"ab\t", "ab\t"}, {"ab\n", "ab\n"}, {"a \0 "s, "a \0"s},
  };
  for (const auto& c : cases) EXPECT_EQ(TRIM(c.s), c.expected) << Printable(c.s);
}

// The blanks are skipped in blocks: the last other byte is found wherever it
// stands relative to the blocks, with blanks also before it.
TEST(Text, TrimFindsTheLastOtherByteAtEveryPlaceOfAPaddedField) {
  for (size_t width : {size_t{31}, size_t{32}, size_t{33}, size_t{999}}) {
    for (size_t last = 0; last < width; ++last) {
      std::string field(width, ' ');
      field[last] = 'x';
      if (last >= 3) field[last - 3] = 'y';
      ASSERT_EQ(TrimmedEnd(field).size(), last + 1) << width << " " << last;
      ASSERT_EQ(TRIM(field), field.substr(0, last + 1)) << width << " " << last;
    }
    EXPECT_EQ(TRIM(std::string(width, ' ')), "");
  }
}

TEST(Text, LtrimRemovesLeadingBlanksTabsAndLineEnds) {
  struct {
    std::string s, expected;
  } cases[] = {
      {"\t\r\n x", "x"}, {" \t\r\n", ""},  {"", ""},           {"x ", "x "},
      {"\v x", "\v x"},  {"\f x", "\f x"}, {"\0 x"s, "\0 x"s}, {" \xA0x", "\xA0x"},
  };
  for (const auto& c : cases) EXPECT_EQ(LTRIM(c.s), c.expected) << Printable(c.s);
}

// All one-byte texts: TRIM removes only 0x20, LTRIM only 0x20, 0x09, 0x0A, 0x0D.
TEST(Text, TrimsOfEveryOneByteText) {
  for (int b = 0; b < 256; ++b) {
    std::string one(1, static_cast<char>(b));
    bool blank = b == 0x20;
    bool leading_space = b == 0x20 || b == 0x09 || b == 0x0A || b == 0x0D;
    EXPECT_EQ(TRIM(one), blank ? "" : one) << "byte " << b;
    EXPECT_EQ(LTRIM(one), leading_space ? "" : one) << "byte " << b;
    EXPECT_EQ(TRIM(one + " "), blank ? "" : one) << "byte " << b;
    EXPECT_EQ(LTRIM(" " + one), leading_space ? "" : one) << "byte " << b;
  }
}

// Left to right, non-overlapping, the replacement never scanned again.
TEST(Text, StrtranReplacesEveryOccurrence) {
  struct {
    std::string s, t, r, expected;
  } cases[] = {
      {"aaa", "aa", "b", "ba"},
      {"aaaa", "aa", "b", "bb"},
      {"abc", "abcd", "x", "abc"},  // t longer than s
      {"abc", "", "x", "abc"},      // t empty
      {"abc", "\r", "", "abc"},     // nothing to replace
      {"a\rb\r", "\r", "", "ab"},   // deletion
      {"\r\n\r\n", "\r\n", "\r\r\n", "\r\r\n\r\r\n"},
      {"aXa", "a", "aa", "aaXaa"},  // r not scanned again
      {"abc", "abc", "", ""},
      {"", "", "x", ""},
      {"x\xFEy\xFF", "\xFF", "", "x\xFEy"},
      {"a\0b\0"s, "\0"s, "", "ab"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(STRTRAN(c.s, c.t, c.r), c.expected)
        << "STRTRAN('" << Printable(c.s) << "', '" << Printable(c.t) << "', '" << Printable(c.r)
        << "')";
  }
}

TEST(Text, StrWritesWholeNumbersRightAligned) {
  struct {
    int64_t n;
    std::string expected;
  } cases[] = {
      {1, "         1"},
      {123, "       123"},
      {0, "         0"},
      {-5, "        -5"},
      {-999999999, "-999999999"},
      {9999999999, "9999999999"},
      {-1000000000, "         -1000000000"},
      {10000000000, "         10000000000"},
      {INT64_MAX, " 9223372036854775807"},
      {INT64_MIN, "-9223372036854775808"},
  };
  for (const auto& c : cases) EXPECT_EQ(STR(c.n), c.expected) << c.n;
  EXPECT_EQ(LTRIM(STR(1)), "1");
  EXPECT_EQ(LTRIM(STR(123)), "123");
}

TEST(Text, StrWithAWidthGivesAsterisksWhenTooWide) {
  struct {
    int64_t n, width;
    std::string expected;
  } cases[] = {
      {12345, 4, "****"},
      {2015, 4, "2015"},
      {7, 4, "   7"},
      {-12, 3, "-12"},
      {-12, 2, "**"},
      {0, 1, "0"},
      {5, 0, ""},
      {5, -1, ""},
      {INT64_MIN, 20, "-9223372036854775808"},
      {INT64_MIN, 19, std::string(19, '*')},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(STR(c.n, c.width), c.expected) << "STR(" << c.n << ", " << c.width << ")";
  }
}

// The number written at the start of the text: spaces skipped, one sign,
// digits and one point; anything else ends the reading.
TEST(Text, ValReadsTheLeadingNumber) {
  struct {
    std::string s;
    Number expected;
    bool whole;
  } cases[] = {
      {"2001", 2001, true},
      {" 12", 12, true},
      {"\r\n12", 12, true},
      {"\t12", 12, true},
      {"12\r", 12, true},
      {"-5", -5, true},
      {"+7", 7, true},
      {"- 5", 0, true},
      {"+-5", 0, true},
      {"--5", 0, true},
      {"(199", 0, true},
      {"199)", 199, true},
      {"19a)", 19, true},
      {"n.d.", 0, true},
      {"12.5abc", Number::Fraction(12.5), false},
      {".5", Number::Fraction(0.5), false},
      {"-.5", Number::Fraction(-0.5), false},
      {"1.2.3", Number::Fraction(1.2), false},
      {"12.", Number::Fraction(12.0), false},
      {"1e3", 1, true},
      {"0x1F", 0, true},
      {"1,5", 1, true},
      {"", 0, true},
      {"   ", 0, true},
      {"-", 0, true},
      {"+", 0, true},
      {".", 0, true},
      {"\v12", 0, true},
      {"\0"
       "12"s,
       0, true},
      {"\xA0"
       "12",
       0, true},
      {"0012", 12, true},
      {"1999 ", 1999, true},
      {"9223372036854775807", INT64_MAX, true},
      {"-9223372036854775808", INT64_MIN, true},
      // Beyond the 64-bit range: the nearest double rather than a wrapped value.
      {"9223372036854775808", Number::Fraction(9223372036854775808.0), false},
      {"100000000000000000000", Number::Fraction(1e20), false},
  };
  for (const auto& c : cases) {
    Number got = VAL(c.s);
    EXPECT_TRUE(got == c.expected) << "VAL('" << Printable(c.s) << "') gives " << got.value();
    EXPECT_EQ(got.is_whole(), c.whole) << "VAL('" << Printable(c.s) << "')";
  }
}

TEST(Text, IntCutsTowardZeroAfterLiftingByOneStep) {
  struct {
    Number x;
    int64_t expected;
  } cases[] = {
      {Number::Fraction(18.5), 18},
      {Number::Fraction(-18.5), -18},
      {Number::Fraction(19.0), 19},
      {Number(1999) / Number(100), 19},
      {Number(1900) / Number(100), 19},
      {Number(1850) / Number(100), 18},
      {Number::Fraction(0.99999999), 0},
      {Number::Fraction(-0.99999999), 0},
      // 2.9999999999999996 is the double just below 3: lifted by one step it is 3.
      {Number::Fraction(2.9999999999999996), 3},
      {Number::Fraction(-2.9999999999999996), -3},
      {Number(7), 7},
      {Number(-7), -7},
      {Number(INT64_MIN), INT64_MIN},
      {Number::Fraction(1e30), INT64_MAX},
      {Number::Fraction(-1e30), INT64_MIN},
  };
  for (const auto& c : cases) EXPECT_EQ(INT(c.x), c.expected) << c.x.value();
  EXPECT_TRUE(Number(INT(Number(1999) / Number(100))) * Number(100) == Number(1900));
}

// 0 means the right operand is a prefix of the left; otherwise the first
// differing unsigned byte, or the shorter left, decides.
TEST(Text, PrefixComparison) {
  struct {
    std::string left, right;
    int expected;
  } cases[] = {
      {"abc", "ab", 0},     {"ab", "abc", -1},   {"", "a", -1},        {"a", "", 0},
      {"", "", 0},          {"abc", " ", 1},     {" abc", " ", 0},     {"", " ", -1},
      {"\xC3\xA9", " ", 1}, {"\t", " ", -1},     {"abd", "abc", 1},    {"abb", "abc", -1},
      {"b", "abc", 1},      {"\x80", "\x7F", 1}, {"\x7F", "\x80", -1}, {"a\0"s, "a", 0},
      {"a", "a\0"s, -1},    {"\0"s, "\x01", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("'" + Printable(c.left) + "' against '" + Printable(c.right) + "'");
    int got = PrefixCompare(c.left, c.right);
    EXPECT_EQ((got > 0) - (got < 0), c.expected);
    EXPECT_EQ(TextEquals(c.left, c.right), c.expected == 0);
    EXPECT_EQ(TextGreater(c.left, c.right), c.expected > 0);
  }
}

// All pairs of one-byte texts order by unsigned byte value, and the test
// TRIM(x) > " " holds exactly for a first byte above 0x20.
TEST(Text, PrefixComparisonOfEveryOneByteText) {
  for (int a = 0; a < 256; ++a) {
    std::string left(1, static_cast<char>(a));
    for (int b = 0; b < 256; ++b) {
      std::string right(1, static_cast<char>(b));
      int got = PrefixCompare(left, right);
      EXPECT_EQ((got > 0) - (got < 0), (a > b) - (a < b)) << "bytes " << a << " and " << b;
    }
    EXPECT_EQ(TextGreater(TRIM(left), " "), a > 0x20) << "byte " << a;
    EXPECT_EQ(TextGreater(TRIM(left + "xyz"), " "), a > 0x20) << "byte " << a;
    EXPECT_TRUE(TextEquals(left, "")) << "byte " << a;
    EXPECT_FALSE(TextEquals("", left)) << "byte " << a;
  }
}

}  // namespace
}  // namespace refyears
