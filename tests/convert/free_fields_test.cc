// The small readers of the free sources' fields: OpenAlex IDs in their
// forms, BibTeX escapes.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "convert/bibtex_entry.h"
#include "convert/cited_works.h"
#include "convert/json_value.h"

namespace refyears::convert {
namespace {

TEST(OpenAlexWorkNumber, ReadsEveryFormOfAWorkIdAndNothingElse) {
  const std::vector<std::pair<std::string, uint64_t>> cases = {
      {"https://openalex.org/W2741809807", 2741809807},
      {"https://openalex.org/works/W2741809807", 2741809807},
      {"HTTPS://OPENALEX.ORG/W2741809807", 2741809807},
      {"W2741809807", 2741809807},
      {" w2741809807 ", 2741809807},
      {"https://openalex.org/A5025254214", 0},  // an author
      {"W27418x9807", 0},
      {"W", 0},
      {"W123456789012345678901", 0},  // too long for a work number
      {"", 0},
  };
  for (const auto& [id, number] : cases) EXPECT_EQ(OpenAlexWorkNumber(id), number) << id;
}

TEST(WorkNumberIndex, FindsEveryWorkThroughItsGrowth) {
  WorkNumberIndex index;
  // Close numbers, as one batch of works has, and far ones.
  for (uint32_t i = 0; i < 20000; ++i) {
    uint64_t number = i % 2 ? 2741809807u + i : (uint64_t{1} << 40) + i * 4096;
    EXPECT_TRUE(index.Insert(number, i));
  }
  EXPECT_FALSE(index.Insert(2741809807u + 1, 7));  // given before: keeps its first index
  for (uint32_t i = 0; i < 20000; ++i) {
    uint64_t number = i % 2 ? 2741809807u + i : (uint64_t{1} << 40) + i * 4096;
    ASSERT_EQ(index.Find(number), i);
  }
  EXPECT_EQ(index.Find(2741809807u), -1);
  EXPECT_EQ(index.Find(0), -1);
}

// A year or a count in JSON: a number that an integer holds, or a string of
// digits; a number beyond the integers (1e55 in a damaged export) is none.
TEST(JsonInteger, TakesOnlyNumbersThatAnIntegerHolds) {
  const struct {
    const char* json;
    int64_t expected;
  } cases[] = {
      {"2019", 2019},      {"2019.7", 2019},
      {"\"1987\"", 1987},  {"-12", -12},
      {"2.12222e+55", -1}, {"-1e300", -1},
      {"9.3e18", -1},      {"\"x\"", -1},
      {"null", -1},        {"-9.2e18", -9200000000000000000},
  };
  for (const auto& c : cases) {
    simdjson::ondemand::parser parser;
    simdjson::padded_string text("[" + std::string(c.json) + "]");
    simdjson::ondemand::document document = parser.iterate(text);
    for (json::value value : document.get_array()) {
      EXPECT_EQ(JsonInteger(value, -1), c.expected) << c.json;
    }
  }
}

TEST(DoiKey, DropsTheResolverAndFoldsCase) {
  EXPECT_EQ(DoiKey("https://doi.org/10.1016/J.JBUSRES.2021.04.070"),
            "10.1016/j.jbusres.2021.04.070");
  EXPECT_EQ(DoiKey("doi:10.1000/X"), "10.1000/x");
  EXPECT_EQ(DoiKey(" 10.1000/x "), "10.1000/x");
}

TEST(BibtexText, UndoesTheEscapesOfTheExports) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"{[}Anonymous], 2001, J X", "[Anonymous], 2001, J X"},
      {"DOI {[}10.1/a, DOI 10.1/b]", "DOI [10.1/a, DOI 10.1/b]"},
      {"Science \\& Society, 50\\% off, a\\_b", "Science & Society, 50% off, a_b"},
      {"{{Double braced}}", "Double braced"},
      {"M{\\\"u}ller and Mu\\~{n}oz and \\'Erd\\H{o}s",
       "M\xC3\xBCller and Mu\xC3\xB1oz and \xC3\x89rdos"},
      {"Fran{\\c{c}}ois, Gau\\ss", "Fran\xC3\xA7ois, Gau\xC3\x9F"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(BibtexText(value), text) << value;
}

TEST(BibtexEntry, ReadsFieldsInEveryValueForm) {
  BibtexEntry entry = ParseBibtexEntry(
      "@ARTICLE{Key2021,\nauthor={Milimo, J. and Zulu, J.M.},\ntitle = \"A {Quoted} title\","
      "\nyear=2021,\nfunding_text\xC2\xA0 1={Thanks},\nabstract={Braces {inside} kept}}",
      7);
  EXPECT_EQ(entry.type, "article");
  EXPECT_EQ(entry.key, "Key2021");
  EXPECT_EQ(entry.line, 7);
  EXPECT_EQ(entry.Field("author"), "Milimo, J. and Zulu, J.M.");
  EXPECT_EQ(entry.Field("title"), "A {Quoted} title");
  EXPECT_EQ(entry.Field("year"), "2021");
  EXPECT_EQ(entry.Field("funding_text\xC2\xA0 1"), "Thanks");
  EXPECT_EQ(entry.Field("abstract"), "Braces {inside} kept");
}

}  // namespace
}  // namespace refyears::convert
