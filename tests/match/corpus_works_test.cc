// What a researcher takes from the report of every real export beside the
// corpus (Scopus RIS, Scopus CSV, Web of Science, BibTeX, EndNote), run as a
// new user runs it, 0 to this year: no text that names no work is ranked as a
// work, the peaks are a small set that each rest on three references or more,
// and the classics of the exports are single works leading the peaks of their
// years.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "match/placeholder.h"
#include "report/report_fixture.h"

namespace refyears::testing {
namespace {

namespace fs = std::filesystem;

// Every export of the corpus folders (the classic RIS files and the newer
// formats beside them); one empty name when there is none.
std::vector<std::string> Exports() {
  std::vector<std::string> paths;
  const fs::path shared = fs::path(CorpusDir()).parent_path();
  for (const char* folder : {"corpus", "corpus-new", "corpus-free"}) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(shared / folder, ec)) {
      const std::string name = entry.path().filename().string();
      if (entry.is_regular_file() && name.find(".md") == std::string::npos) {
        paths.push_back(entry.path().string());
      }
    }
  }
  std::sort(paths.begin(), paths.end());
  if (paths.empty()) paths.push_back("");
  return paths;
}

// A classic of a field: its texts (within its cited year) are those that
// name `author` and one of `names` (alternatives split by '|'); `leader` is the work that
// legitimately leads its year instead (empty: the classic itself).
struct Classic {
  const char* file;
  int year;
  const char* author;
  const char* names;
  const char* leader;
};

constexpr Classic kClassics[] = {
    {"optogenetics_2019_wos.txt", 1949, "hebb", "org", ""},
    {"bibx_2025_scopus_b.csv", 1935, "landau", "lifs|lishitz|sowjet|dispersion", ""},
    // Books with the chapters cited "in" them; Bakhtin's in any order of his names.
    {"pyscopus_2019_scopus_a.csv", 1972, "labov", "sociolinguistic patterns", ""},
    {"sjmc_2020_scopus_a_resaved.csv", 1981, "", "dialogic imagination", ""},
    {"mergesr_2022.ris", 1990, "cohen", "absorptive", ""},
    {"mergesr_2022_scopus_a.csv", 1990, "cohen", "absorptive", ""},
    // Price's "Networks of scientific papers" is cited five times; Merton's
    // "On the shoulders of giants" six, in six spellings labelled as one book.
    {"crexplorer_2015_scopus_a.csv", 1965, "price", "networks of scientific papers",
     "shoulders of giants"},
};

// True when `text` holds one of the '|'-separated `alternatives`.
bool HoldsOneOf(const std::string& text, std::string_view alternatives) {
  for (std::size_t start = 0; start <= alternatives.size();) {
    std::size_t end = alternatives.find('|', start);
    if (end == std::string_view::npos) end = alternatives.size();
    if (text.find(alternatives.substr(start, end - start)) != std::string::npos) return true;
    start = end + 1;
  }
  return false;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

class CorpusWorksAndPeaks : public ::testing::TestWithParam<std::string> {};

TEST_P(CorpusWorksAndPeaks, RanksWorksNotPlaceholdersAndKeepsTheClassicsPeaks) {
  const std::string& path = GetParam();
  if (path.empty()) GTEST_SKIP() << "no corpus at " << CorpusDir();
  const std::string file = fs::path(path).filename().string();
  ScratchDir dir;
  if (fs::path(path).extension() == ".ris") {
    fs::copy_file(path, dir.File("scopus.ris"));
  } else {
    const ProcessResult convert =
        refyears::testing::Run({REFYEARS_CONVERT_BINARY, path}, dir.path());
    // Lens and OpenAlex works name their cited works without years: refused, with the way out.
    if (convert.exit_code != 0) GTEST_SKIP() << convert.err;
  }
  ASSERT_EQ(RunRefyears(dir.path(), "0000\r").exit_code, 0);
  const ProcessResult report = RunReport(dir.path());
  if (report.exit_code == 1 && report.err.find("holds no cited references") != std::string::npos) {
    GTEST_SKIP() << "no cited references in " << file;
  }
  ASSERT_EQ(report.exit_code, 0) << report.err;
  const std::string out = dir.File("report");

  // Placeholders are gathered under their year, never ranked, never leading a year.
  for (const auto& m : CsvRecords(out + "/work_members.csv")) {
    if (match::IsPlaceholder(m.at("text"))) {
      EXPECT_EQ(m.at("rule"), "placeholder") << m.at("text");
    }
  }
  // The works of each year in rank order.
  std::map<std::string, std::vector<std::map<std::string, std::string>>> works;
  for (const auto& w : CsvRecords(out + "/cited_works.csv")) {
    if (w.at("label").rfind("year only or placeholder, ", 0) == 0) continue;
    EXPECT_FALSE(match::IsPlaceholder(w.at("label"))) << w.at("work") << " " << w.at("label");
    works[w.at("rpy")].push_back(w);
  }

  // A small set of peaks, none resting on fewer than three references.
  std::size_t maxima = 0, peaks = 0;
  std::map<int, bool> peak_years;
  for (const auto& p : CsvRecords(out + "/peaks.csv")) {
    ++maxima;
    if (p.at("peak") != "1") continue;
    ++peaks;
    peak_years[std::stoi(p.at("year"))] = true;
    EXPECT_GE(std::stol(p.at("deviation")), 3) << "peak " << p.at("year");
    EXPECT_FALSE(match::IsPlaceholder(p.at("top_work"))) << "peak " << p.at("year");
  }
  EXPECT_LE(peaks, std::max<std::size_t>(3, maxima / 2)) << maxima << " local maxima";
  EXPECT_LE(peaks, 25u);

  // The classics: one work holding 95 % of their citations, leading a peak year.
  for (const Classic& c : kClassics) {
    if (file != c.file) continue;
    SCOPED_TRACE(std::string(c.author) + " " + std::to_string(c.year));
    EXPECT_TRUE(peak_years[c.year]) << "not a peak";
    std::map<std::string, long> pieces;  // work -> citations of the classic's texts
    long total = 0;
    for (const auto& m : CsvRecords(out + "/work_members.csv")) {
      const std::string text = Lower(m.at("text"));
      if (m.at("work").rfind(std::to_string(c.year) + "-", 0) != 0) continue;
      if (text.find(c.author) == std::string::npos || !HoldsOneOf(text, c.names)) continue;
      pieces[m.at("work")] += std::stol(m.at("ncr"));
      total += std::stol(m.at("ncr"));
    }
    ASSERT_GT(total, 0) << "no text of the classic";
    const auto largest = std::max_element(pieces.begin(), pieces.end(),
                                          [](auto& a, auto& b) { return a.second < b.second; });
    EXPECT_GE(100.0 * static_cast<double>(largest->second) / static_cast<double>(total), 95.0)
        << "split into " << pieces.size() << " works";
    const auto& year_works = works[std::to_string(c.year)];
    ASSERT_FALSE(year_works.empty());
    if (*c.leader == '\0') {
      EXPECT_EQ(year_works[0].at("work"), largest->first) << year_works[0].at("label");
    } else {
      EXPECT_NE(Lower(year_works[0].at("label")).find(c.leader), std::string::npos);
      ASSERT_GE(year_works.size(), 2u);
      EXPECT_EQ(year_works[1].at("work"), largest->first) << year_works[1].at("label");
    }
  }
}

std::string TestName(const ::testing::TestParamInfo<std::string>& info) {
  std::string name = info.param.empty() ? "absent" : fs::path(info.param).filename().string();
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Exports, CorpusWorksAndPeaks, ::testing::ValuesIn(Exports()), TestName);

}  // namespace
}  // namespace refyears::testing
