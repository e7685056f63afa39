// Grouping one cited year's references into works through the matcher:
// counts, labels, citing years and the numbering of the works. The texts here
// differ only in case, blanks and punctuation, which every mode but none joins.
#include "report/works.h"

#include <gtest/gtest.h>

namespace refyears::report {
namespace {

YearTexts Texts(const std::vector<std::pair<std::string, int>>& rows) {
  YearTexts texts;
  for (const auto& [text, py] : rows) texts.Add(text, py);
  return texts;
}

const std::vector<std::pair<std::string, int>> kRows = {
    {"Jones, K., Other work (1998) Nature, 3", 2019},
    {"Smith, J., Networks (1998) Science, 12", 2018},
    {"Smith, J., Networks (1998) Science, 12", 2018},
    {"SMITH, J., NETWORKS (1998) SCIENCE, 12", 2019},
    {"Smith J  Networks (1998) Science 12", 2020},
    {"Smith, J., Networks (1998) Science, 12", 2020},
    {"Jones, K., Other work (1998) Nature, 3", 0},  // citing paper without a year
};

TEST(Works, FoldedTextsAreOneWorkWithTheMostFrequentTextAsLabel) {
  match::Decisions none;
  for (match::Mode mode : {match::Mode::kExact, match::Mode::kVariants}) {
    YearTexts texts = Texts(kRows);
    EXPECT_EQ(texts.distinct(), 4u);
    const auto works = WorkGrouper(mode, none).Group(1998, texts);
    ASSERT_EQ(works.size(), 2u);
    EXPECT_EQ(works[0].id, "1998-1");
    EXPECT_EQ(works[0].ncr, 5u);
    EXPECT_EQ(works[0].pyears, 3u);
    EXPECT_EQ(works[0].label, "Smith, J., Networks (1998) Science, 12");
    ASSERT_EQ(works[0].members.size(), 3u);
    uint64_t sum = 0;
    for (const auto& m : works[0].members) sum += m.ncr;
    EXPECT_EQ(sum, 5u);
    EXPECT_EQ(works[0].members[0].rule, "exact");
    EXPECT_EQ(works[1].id, "1998-2");
    EXPECT_EQ(works[1].ncr, 2u);
    EXPECT_EQ(works[1].pyears, 1u);  // the row without a citing year adds none
  }
}

TEST(Works, ModeNoneKeepsEveryStoredTextApartAndTiesGoByLabel) {
  YearTexts texts = Texts(kRows);
  const auto works = WorkGrouper(match::Mode::kNone, {}).Group(1998, texts);
  ASSERT_EQ(works.size(), 4u);
  EXPECT_EQ(works[0].ncr, 3u);
  EXPECT_EQ(works[1].ncr, 2u);
  // Two works of one row each, in byte order of their labels.
  EXPECT_EQ(works[2].label, "SMITH, J., NETWORKS (1998) SCIENCE, 12");
  EXPECT_EQ(works[3].label, "Smith J  Networks (1998) Science 12");
  for (const auto& w : works) EXPECT_EQ(w.members.size(), 1u);
}

TEST(Works, TheSameRowsInAnotherOrderGiveTheSameWorks) {
  auto reversed = kRows;
  std::reverse(reversed.begin(), reversed.end());
  YearTexts a = Texts(kRows), b = Texts(reversed);
  const auto first = WorkGrouper(match::Mode::kExact, {}).Group(1998, a);
  const auto second = WorkGrouper(match::Mode::kExact, {}).Group(1998, b);
  ASSERT_EQ(first.size(), second.size());
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(first[i].id, second[i].id);
    EXPECT_EQ(first[i].label, second[i].label);
    EXPECT_EQ(first[i].ncr, second[i].ncr);
    ASSERT_EQ(first[i].members.size(), second[i].members.size());
    for (size_t j = 0; j < first[i].members.size(); ++j) {
      EXPECT_EQ(first[i].members[j].text, second[i].members[j].text);
    }
  }
}

}  // namespace
}  // namespace refyears::report
