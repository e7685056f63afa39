// The matcher on the cited references of real runs: the magnetics export of
// 2020 (Scopus texts of every kind) and a 2022 export of business studies.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "match/reference_parser.h"
#include "match/work_matcher.h"
#include "storage/table.h"
#include "support/support.h"

namespace refyears::match {
namespace {

// The distinct texts of each cited year of a run's cr.dbf, in record order.
std::map<int, std::vector<ReferenceText>> YearsOf(const std::string& cr_path) {
  std::map<int, std::vector<ReferenceText>> years;
  std::map<int, std::unordered_map<std::string, std::size_t>> index;
  auto table = Table::Open(cr_path);
  EXPECT_NE(table, nullptr) << cr_path;
  if (!table) return years;
  int cr = table->FieldIndex("cr"), rpy = table->FieldIndex("rpy");
  for (table->GoTop(); !table->Eof(); table->Skip(1)) {
    std::string text(table->Raw(cr));
    while (!text.empty() && text.back() == ' ') text.pop_back();
    int year = static_cast<int>(table->GetNumber(rpy).whole());
    auto [it, added] = index[year].try_emplace(text, years[year].size());
    if (added) years[year].push_back({text, 0});
    ++years[year][it->second].ncr;
  }
  return years;
}

std::size_t Works(const std::vector<Membership>& members) {
  std::size_t works = 0;
  for (const auto& m : members) works = std::max(works, m.work + 1);
  return works;
}

struct Export {
  const char* file;
  std::size_t texts;                        // distinct texts, all years
  std::size_t exact;                        // works after folding
  std::size_t variants_low, variants_high;  // works after every rule
};

void PrintTo(const Export& e, std::ostream* os) { *os << e.file; }

class CorpusMatch : public ::testing::TestWithParam<Export> {};

// Per cited year: folding only ever joins, the variant rules only join what
// folding left apart (every exact work lies inside one variant work), no
// variant work holds two volumes unless its texts fold alike, nor two first
// pages unless its texts fold alike or both carry a title, and the rule of each text is one of the
// rules. In all, the works come near what a reader counts by hand.
TEST_P(CorpusMatch, JoinsWithinYearsAndKeepsRefusals) {
  const Export& e = GetParam();
  const std::string source = testing::CorpusDir() + "/" + e.file;
  if (!std::filesystem::exists(source)) GTEST_SKIP() << "no corpus file " << source;
  testing::ScratchDir dir;
  std::filesystem::copy_file(source, dir.File("scopus.ris"));
  const auto run = testing::RunRefyears(dir.path());
  ASSERT_EQ(run.exit_code, 0) << run.err;

  std::size_t texts = 0, exact_works = 0, variant_works = 0;
  const std::set<std::string> rules = {"exact",          "text",       "doi",
                                       "volume-page",    "title",      "similar-title",
                                       "similar-source", "short-form", "in-book"};
  for (const auto& [year, year_texts] : YearsOf(dir.File("cr.dbf"))) {
    SCOPED_TRACE("cited year " + std::to_string(year));
    auto exact = MatchYear(year_texts, Mode::kExact);
    auto variants = MatchYear(year_texts, Mode::kVariants);
    ASSERT_EQ(variants.size(), year_texts.size());
    texts += year_texts.size();
    exact_works += Works(exact);
    variant_works += Works(variants);
    std::map<std::size_t, std::size_t> variant_of_exact;
    std::map<std::size_t, std::map<std::string, std::string>> volumes, pages;
    // Several first pages in one work only where texts with titles brought them.
    std::map<std::size_t, std::map<std::string, bool>> titled_pages;
    for (std::size_t i = 0; i < year_texts.size(); ++i) {
      EXPECT_TRUE(rules.count(variants[i].rule)) << variants[i].rule;
      auto [it, added] = variant_of_exact.try_emplace(exact[i].work, variants[i].work);
      EXPECT_EQ(it->second, variants[i].work) << year_texts[i].text;
      ParsedReference p = ParseReference(year_texts[i].text);
      const std::string folded = FoldText(year_texts[i].text);
      if (!p.first_page.empty()) {
        pages[variants[i].work].emplace(p.first_page, folded);
        if (p.title_tokens.size() >= 3) titled_pages[variants[i].work][p.first_page] = true;
      }
      for (auto [part, seen] : {std::pair{&p.volume, &volumes}}) {
        if (part->empty()) continue;
        // One value per work, except between texts that fold alike.
        auto& values = (*seen)[variants[i].work];
        for (const auto& [value, other] : values) {
          EXPECT_TRUE(value == *part || other == folded)
              << year_texts[i].text << "\n  against a text of the same work with " << value;
        }
        values.emplace(*part, folded);
      }
    }
    for (const auto& [work, work_pages] : pages) {
      if (work_pages.size() > 1) {
        EXPECT_GT(titled_pages[work].size(), 1u) << "work " << work;
      }
    }
  }
  EXPECT_EQ(texts, e.texts);
  EXPECT_EQ(exact_works, e.exact);
  EXPECT_GE(variant_works, e.variants_low);
  EXPECT_LE(variant_works, e.variants_high);
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusMatch,
                         ::testing::Values(Export{"wostools_2020.ris", 14311, 13455, 7700, 8200},
                                           Export{"mergesr_2022.ris", 6799, 6565, 5150, 5550}),
                         [](const auto& info) {
                           std::string name = info.param.file;
                           return name.substr(0, name.find('.'));
                         });

}  // namespace
}  // namespace refyears::match
