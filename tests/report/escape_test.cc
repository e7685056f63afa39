// Table texts made safe for the page, the pictures and the CSV files; the
// hash of the page's script.
#include "report/escape.h"

#include <gtest/gtest.h>

#include "report/sha256.h"

namespace refyears::report {
namespace {

TEST(Escape, InvalidUtf8IsReplacedAndValidTextKept) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"Gödel, K.", "Gödel, K."},
      {"\xE2\x80\x94 \xF0\x9F\x93\x9A", "\xE2\x80\x94 \xF0\x9F\x93\x9A"},
      {"cut \xC3", "cut \xEF\xBF\xBD"},  // a character cut at the field width
      {"latin1 \xE9t\xE9", "latin1 \xEF\xBF\xBDt\xEF\xBF\xBD"},
      {"\xC0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
      {std::string("a\0b\x01\x7F", 5) + "\tc\r\n", "ab\tc\r\n"},
      // Long runs go eight bytes at a time: what stops a run, at each place
      // of a word, and the printable bytes at its borders.
      {"0123456\x7F"
       "89abcdef",
       "012345689abcdef"},
      {"01234567\x1F"
       "9abcdef ~",
       "012345679abcdef ~"},
      {"~ ~ ~ ~ ~ ~ ~ ~ \x80~ ~ ~", "~ ~ ~ ~ ~ ~ ~ ~ \xEF\xBF\xBD~ ~ ~"},
      {"abcdefgh\xC3\xB6ijklmnop\x7F", "abcdefgh\xC3\xB6ijklmnop"},
      {"abcdefghijklmno\tp", "abcdefghijklmno\tp"},
  };
  for (const auto& c : cases) EXPECT_EQ(ValidUtf8(c.in), c.out) << c.in;
}

TEST(Escape, MarkupAndCsv) {
  EXPECT_EQ(EscapeMarkup("<script>alert(\"x\" & 'y')</script>\r\n"),
            "&lt;script&gt;alert(&quot;x&quot; &amp; &#39;y&#39;)&lt;/script&gt;  ");
  const struct {
    std::string in, out;
  } cases[] = {
      {"plain text", "plain text"},
      {"a, b", "\"a, b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\r\nlines", "\"two\r\nlines\""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(CsvField(c.in), c.out) << c.in;
}

TEST(Escape, AppendedCsvTextIsTheFieldOfTheValidText) {
  // Quotes beside cut or foreign bytes, at the ends and doubled: the text is
  // made valid and quoted as CsvField(ValidUtf8(...)) does, after what `out`
  // already holds.
  const std::string cases[] = {
      "plain text",
      "a, b",
      "\"at both ends\"",
      "\"\"",
      "cut \xC3\"quoted\xE2\x80\"",
      "\xF0\x9F\"\x93\x9A, G\xC3\xB6"
      "del \"K.\"",
      std::string("nul \0 \"x\"\x01,", 11),
      "two\r\nlines \"\xE9t\xE9\"",
  };
  for (const std::string& c : cases) {
    std::string out = "before,";
    AppendCsvText(out, c);
    EXPECT_EQ(out, "before," + CsvField(ValidUtf8(c))) << c;
  }
  std::string out;
  AppendCsvText(out, "say \"hi\", \xC3");
  EXPECT_EQ(out, "\"say \"\"hi\"\", \xEF\xBF\xBD\"");
}

TEST(Escape, Sha256OfTheScriptHash) {
  const struct {
    std::string in, base64;
  } cases[] = {
      {"abc", "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0="},
      {"", "47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU="},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",  // 56 bytes: two tail blocks
       "JI1qYdIGOLjlwCaTDD5gOaM85Flk/yFn9uzt1BnbBsE="},
      {std::string(64, 'a'), "/+BU/nrgy23GXDr5th1SCfQ5hR20PQulmXM33xVGaOs="},
      {std::string(119, 'a'), "MeulHDE6XAgiat8Y1KNZz9/Y0ugWsT9K+VL36mWE3Ps="},
  };
  for (const auto& c : cases) {
    const auto digest = Sha256(c.in);
    EXPECT_EQ(Base64(digest.data(), digest.size()), c.base64) << c.in.size();
  }
}

}  // namespace
}  // namespace refyears::report
