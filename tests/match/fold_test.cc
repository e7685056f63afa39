#include <gtest/gtest.h>

#include <string>

#include "match/work_matcher.h"

namespace refyears::match {
namespace {

// Case, blanks, punctuation and diacritics fold away; letters of other
// scripts and digits stay; bytes that are no UTF-8 stay as they are.
TEST(FoldText, FoldsCaseBlanksPunctuationAndDiacritics) {
  struct {
    std::string text;
    std::string folded;
  } cases[] = {
      {"Smith, J., (2001) Nature, 410, pp. 5-9;", "smithj2001nature410pp59"},
      {"SMITH J 2001 NATURE 410 PP 5 9", "smithj2001nature410pp59"},
      {"Vázquez, M., Hernández-Vélez", "vazquezmhernandezvelez"},
      {"VÁZQUEZ M", "vazquezm"},
      {"Ørsted, Łukasz, Æsop, Œuvre, Þór", "orstedlukaszaesopoeuvrethor"},
      {"Straße", "strasse"},
      {"\u201cQuoted\u201d \u2013 title\u2026", "quotedtitle"},
      {"\uFF2A\uFF10", "j0"},  // full-width letters and digits
      {"Ç\u0327a", "ca"},      // a stray combining mark
      {"王, 明, (2010) 物理学报", "王明2010物理学报"},
      {"Иванов, И.", "иванови"},
      {"ab\xC3", "ab\xC3"},  // cut inside a character
      {"\xFF\xFE", "\xFF\xFE"},
      {"", ""},
      {" ;.,()-\r\n\t", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FoldText(c.text), c.folded) << c.text;
}

// Every single byte folds without a crash to itself (letters lower-cased,
// digits kept), to nothing (other ASCII) or stays (bytes that start no
// character on their own).
TEST(FoldText, EveryByte) {
  for (int b = 0; b < 256; ++b) {
    std::string one(1, static_cast<char>(b));
    std::string folded = FoldText(one);
    if (b >= 'A' && b <= 'Z') {
      EXPECT_EQ(folded, std::string(1, static_cast<char>(b + 32)));
    } else if ((b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b >= 0x80) {
      EXPECT_EQ(folded, one) << b;
    } else {
      EXPECT_EQ(folded, "") << b;
    }
  }
}

}  // namespace
}  // namespace refyears::match
