// Grouping one cited year's references into works through the matcher:
// counts, labels, citing years and the numbering of the works. The texts here
// differ only in case, blanks and punctuation, which every mode but none joins.
#include "report/works.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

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

// The member texts of work w with their counts and rules.
std::vector<std::tuple<std::string, uint64_t, std::string>> Members(const YearWorks& y, size_t w) {
  std::vector<std::tuple<std::string, uint64_t, std::string>> members;
  for (uint32_t m = 0; m < y.works[w].members; ++m) {
    const uint32_t t = y.member_order[y.works[w].first_member + m];
    members.emplace_back(y.texts[t].text, y.texts[t].ncr, y.memberships[t].rule);
  }
  return members;
}

TEST(Works, FoldedTextsAreOneWorkWithTheMostFrequentTextAsLabel) {
  match::Decisions none;
  for (match::Mode mode : {match::Mode::kExact, match::Mode::kVariants}) {
    YearTexts texts = Texts(kRows);
    const YearWorks y = WorkGrouper(mode, none).Group(1998, texts);
    ASSERT_EQ(y.works.size(), 2u);
    EXPECT_EQ(y.Id(0), "1998-1");
    EXPECT_EQ(y.works[0].ncr, 5u);
    EXPECT_EQ(y.works[0].pyears, 3u);
    EXPECT_EQ(y.Label(0), "Smith, J., Networks (1998) Science, 12");
    const auto members = Members(y, 0);
    ASSERT_EQ(members.size(), 3u);
    uint64_t sum = 0;
    for (const auto& m : members) sum += std::get<1>(m);
    EXPECT_EQ(sum, 5u);
    EXPECT_EQ(std::get<2>(members[0]), "exact");
    EXPECT_EQ(y.Id(1), "1998-2");
    EXPECT_EQ(y.works[1].ncr, 2u);
    EXPECT_EQ(y.works[1].pyears, 1u);  // the row without a citing year adds none
    EXPECT_EQ(Members(y, 1).size(), 1u);
  }
}

TEST(Works, ModeNoneKeepsEveryStoredTextApartAndTiesGoByLabel) {
  YearTexts texts = Texts(kRows);
  const YearWorks y = WorkGrouper(match::Mode::kNone, {}).Group(1998, texts);
  ASSERT_EQ(y.works.size(), 4u);
  EXPECT_EQ(y.works[0].ncr, 3u);
  EXPECT_EQ(y.works[1].ncr, 2u);
  // Two works of one row each, in byte order of their labels.
  EXPECT_EQ(y.Label(2), "SMITH, J., NETWORKS (1998) SCIENCE, 12");
  EXPECT_EQ(y.Label(3), "Smith J  Networks (1998) Science 12");
  for (size_t w = 0; w < y.works.size(); ++w) EXPECT_EQ(Members(y, w).size(), 1u);
}

TEST(Works, TheSameRowsInAnotherOrderGiveTheSameWorks) {
  auto reversed = kRows;
  std::reverse(reversed.begin(), reversed.end());
  YearTexts a = Texts(kRows), b = Texts(reversed);
  const YearWorks first = WorkGrouper(match::Mode::kExact, {}).Group(1998, a);
  const YearWorks second = WorkGrouper(match::Mode::kExact, {}).Group(1998, b);
  ASSERT_EQ(first.works.size(), second.works.size());
  for (size_t w = 0; w < first.works.size(); ++w) {
    EXPECT_EQ(first.Label(w), second.Label(w));
    EXPECT_EQ(first.works[w].ncr, second.works[w].ncr);
    EXPECT_EQ(Members(first, w), Members(second, w));
  }
}

}  // namespace
}  // namespace refyears::report
