#include "match/similarity.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace refyears::match {
namespace {

TEST(EditDistance, CountsEditsUpToTheLimit) {
  const struct {
    const char* a;
    const char* b;
    std::size_t limit, expected;
  } cases[] = {
      {"", "", 2, 0},
      {"fujita", "fugita", 2, 1},
      {"bornmann", "bommann", 2, 2},  // "rn" read as "m": a change and a deletion
      {"stoner", "stone", 2, 1},
      {"kitten", "sitting", 3, 3},
      {"kitten", "sitting", 2, 3},  // over the limit: limit + 1
      {"abc", "abcdefg", 2, 3},     // lengths alone exceed the limit
      {"price", "desollaprice", 1, 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EditDistance(c.a, c.b, c.limit), c.expected) << c.a << " / " << c.b;
    EXPECT_EQ(EditDistance(c.b, c.a, c.limit), c.expected) << c.b << " / " << c.a;
  }
}

TEST(MatchWords, ReadsAbbreviationsCutWordsAndTypos) {
  const struct {
    const char* a;
    const char* b;
    std::size_t min_shortened;
    WordMatch expected;
  } cases[] = {
      {"behavior", "behavior", 3, WordMatch::kEqual},
      {"behav", "behavior", 3, WordMatch::kShortened},    // Web of Science's cut
      {"physl", "physiology", 3, WordMatch::kShortened},  // letters kept in order
      {"j", "journal", 1, WordMatch::kShortened},         // a source's one-letter abbreviation
      {"j", "journal", 3, WordMatch::kNone},              // too short in a title
      {"magetic", "magnetic", 3, WordMatch::kShortened},  // a dropped letter keeps the order
      {"hererogeneous", "heterogeneous", 3, WordMatch::kTypo},
      {"heterogenious", "heterogeneous", 3, WordMatch::kTypo},
      {"magnetic", "nagnetic", 3, WordMatch::kNone},  // the first letter differs
      {"part", "pat", 3, WordMatch::kShortened},
      {"2", "3", 1, WordMatch::kNone},  // numbers are equal or not
      {"1993", "1994", 1, WordMatch::kNone},
      {"films", "fields", 3, WordMatch::kNone},
      {"org", "cortex", 3, WordMatch::kNone},  // the first letter must be kept
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchWords(c.a, c.b, c.min_shortened), c.expected) << c.a << " / " << c.b;
  }
}

TEST(CompareWords, SharesOfTheWordsMatchedOneToOne) {
  using Words = std::vector<std::string_view>;
  const struct {
    Words a, b;
    std::size_t min_shortened, matched;
    bool in_front, same_start;
  } cases[] = {
      // A subtitle dropped: the shorter title is the front of the longer.
      {{"networks", "scientific", "papers"},
       {"networks", "scientific", "papers", "pattern", "bibliographic", "references"},
       3,
       3,
       true,
       true},
      // One word dropped at the front: the rest still matches, not in front of the longer's start.
      {{"citation", "counts", "research"},
       {"use", "citation", "counts", "research"},
       3,
       3,
       true,
       false},
      // Each word of the longer list is taken once: "magn" stands for two words, once each.
      {{"j", "magn", "magn", "mater"},
       {"journal", "magnetism", "magnetic", "materials"},
       1,
       4,
       true,
       true},
      {{"science"}, {"little", "science"}, 1, 1, true, false},
      {{"phys", "rev"}, {"nature"}, 1, 0, false, false},
  };
  for (const auto& c : cases) {
    const WordsSimilarity s = CompareWords(c.a, c.b, c.min_shortened);
    EXPECT_EQ(s.matched, c.matched) << c.a.front();
    EXPECT_EQ(s.in_front, c.in_front) << c.a.front();
    EXPECT_EQ(s.same_start, c.same_start) << c.a.front();
    EXPECT_DOUBLE_EQ(s.contained, static_cast<double>(c.matched) / c.a.size()) << c.a.front();
    EXPECT_EQ(CompareWords(c.b, c.a, c.min_shortened).matched, c.matched) << c.a.front();
  }
}

}  // namespace
}  // namespace refyears::match
