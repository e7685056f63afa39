// What the page and the figures are made of: the works the page lists, as
// the pass over cr gathers them, with their citing years and papers; the data
// block's strings; the CSV reader; the peak labels; the heat map's rows; and
// the files and names a report writes for them.
#include <gtest/gtest.h>

#include <cstring>

#include "report/csv_reader.h"
#include "report/page_context.h"
#include "report/page_json.h"
#include "report/page_works.h"
#include "report/pass_fixture.h"
#include "report/report_fixture.h"
#include "report/svg_chart.h"

namespace refyears::testing {
namespace {

// Three papers: A (2001) cited by all three (by the second under another
// text), B (2001) and C (2002) by two, D, E (2001, 2002) once. The run keeps
// the ";" that ends each reference but the last of a paper.
const std::string kA = "Alpha, A., First work (2001) J, 1";
const std::string kA2 = "Alpha, A., First work (2001) J., 1";
const std::string kB = "Beta, B., Second (2001) K, 2";
const std::string kC = "Gamma, C., Third (2002) L, 3";
std::vector<FixturePaper> WorksFixture() {
  return {{2018, {kA, kB, kC, "Delta, D., Once (2001) M, 4"}},
          {2019, {kA2, kB, kC}},
          {2019, {kA, "Eps, E., Once too (2002) N, 5"}}};
}

// The page's works as the pass over cr gathers them, with `limits`, its
// texts held at once or sorted through temporary files (`budget`).
report::PageWorks GatherPage(const ScratchDir& dir, const report::PageWorkLimits& limits,
                             uint64_t budget) {
  const FixturePass pass(dir);
  report::WorksPassInput input =
      pass.Input(dir.File("out-" + std::to_string(budget)), 2000, 2002, budget);
  input.page_limits = limits;
  report::WorksPassResult result;
  report::PageWorks page;
  std::string error;
  EXPECT_TRUE(report::WriteWorks(input, &result, &error)) << error;
  EXPECT_TRUE(result.page.Finish(dir.File("ti.dbf"), pass.citing, &page, &error)) << error;
  return page;
}

TEST(PageWorks, MostCitedFirstWithTheirCitingYearsPapersAndTexts) {
  ScratchDir dir;
  RunImport(dir.path(), WorksFixture(), "2000\r");
  struct Case {
    size_t works, citing_total, members_total;
    std::vector<std::string> labels_start;  // the first labels, most cited first
    uint64_t once_shown;
    size_t citing_of_first, members_of_first;
  };
  const Case cases[] = {
      {100, 100, 100, {kA, kB, kC}, 2, 3, 2},  // every work, all citing papers
      {4, 100, 100, {kA, kB, kC}, 1, 3, 2},    // every work cited twice, one of the once-cited
      {2, 2, 100, {kA, kB}, 0, 2, 2},          // the two most cited; the papers listed capped
      {100, 100, 1, {kA, kB, kC}, 2, 3, 1},    // one joined text listed in all
  };
  for (const Case& c : cases) {
    report::PageWorkLimits limits;
    limits.works = c.works;
    limits.citing_total = c.citing_total;
    limits.members_total = c.members_total;
    // Held at once, and a year per temporary file.
    for (const uint64_t budget : {uint64_t{1} << 30, uint64_t{1}}) {
      const report::PageWorks page = GatherPage(dir, limits, budget);
      SCOPED_TRACE(std::to_string(c.works) + " works, budget " + std::to_string(budget));
      EXPECT_EQ(page.total, 5u);
      EXPECT_EQ(page.once_total, 2u);
      EXPECT_EQ(page.once_shown, c.once_shown);
      ASSERT_EQ(page.works.size(), std::min<size_t>(c.works, 5));
      const auto label =
          std::find(page.columns.begin(), page.columns.end(), "label") - page.columns.begin();
      for (size_t i = 0; i < c.labels_start.size(); ++i) {
        EXPECT_EQ(page.works[i].fields[label], c.labels_start[i] + ";") << i;
      }
      const report::PageWork& a = page.works[0];
      EXPECT_EQ(a.ncr, 3u);
      EXPECT_EQ(a.members, 2u);  // its two texts
      ASSERT_EQ(a.listed_members.size(), c.members_of_first);
      EXPECT_EQ(a.by_citing_year, (std::map<int, uint64_t>{{2018, 1}, {2019, 2}}));
      ASSERT_EQ(a.citing.size(), c.citing_of_first);
      // Papers n1, n2 (by the second text, when listed), n3; their titles are those of ti.
      EXPECT_EQ(a.citing[0].first, 1u);
      EXPECT_EQ(page.papers.at(a.citing[0].first), std::make_pair(2018, std::string("Paper 1")));
      EXPECT_EQ(a.citing[1].first, 2u);
      const int32_t second_text = a.citing[1].second;
      if (c.members_of_first == 2) {
        ASSERT_GE(second_text, 0);
        EXPECT_EQ(a.listed_members[second_text].text, kA2 + ";");
      } else {
        EXPECT_EQ(second_text, -1);
      }
      EXPECT_EQ(page.papers_per_year, (std::map<int, uint64_t>{{2018, 1}, {2019, 2}}));
      EXPECT_EQ(page.newest_citing_year, 2019);
    }
  }
}

TEST(PageJson, StringsStayDataInsideTheScriptElement) {
  struct Case {
    std::string text, json;
  };
  const Case cases[] = {
      {"</script><b>", "\"\\u003c/script\\u003e\\u003cb\\u003e\""},
      {"say \"hi\" \\ & more", "\"say \\\"hi\\\" \\\\ \\u0026 more\""},
      {"tab\there", "\"tab\\u0009here\""},
      {"cut \xC3", "\"cut \xEF\xBF\xBD\""},
      {"line\xE2\x80\xA8sep", "\"line\\u2028sep\""},
  };
  for (const Case& c : cases) {
    std::string out;
    report::AppendJsonString(out, c.text);
    EXPECT_EQ(out, c.json) << c.text;
  }
}

TEST(CsvReader, RecordsWithQuotesCommasAndLineBreaks) {
  ScratchDir dir;
  WriteFile(dir.File("a.csv"),
            "work,text\r\n1,\"a, b\"\r\n2,\"say \"\"x\"\"\"\r\n3,\"two\r\nlines\"\r\n4,\r\n5,last");
  report::CsvRecords csv;
  std::string error;
  ASSERT_TRUE(csv.Open(dir.File("a.csv"), &error)) << error;
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> fields;
  while (csv.Next(&fields)) rows.push_back(fields);
  EXPECT_TRUE(csv.Close(&error));
  const std::vector<std::vector<std::string>> expected = {{"work", "text"},   {"1", "a, b"},
                                                          {"2", "say \"x\""}, {"3", "two\r\nlines"},
                                                          {"4", ""},          {"5", "last"}};
  EXPECT_EQ(rows, expected);
  report::CsvRecords::Split("\"x,y\",z,w", &fields, 2);
  EXPECT_EQ(fields, (std::vector<std::string>{"x,y", "z"}));
  EXPECT_FALSE(report::CsvRecords().Open(dir.File("missing.csv"), &error));
  EXPECT_NE(error.find("missing.csv"), std::string::npos);
}

TEST(PeakLabels, NeverOverlapAndTheStrongestKeepTheirPlace) {
  using report::LabelWish;
  struct Case {
    const char* what;
    std::vector<LabelWish> wishes;
    double ceiling;
    std::vector<std::pair<size_t, int>> placed;  // wish, level
  };
  const Case cases[] = {
      {"apart", {{100, 200, 30, 5}, {200, 200, 30, 9}}, 0, {{0, 0}, {1, 0}}},
      {"two years apart: the weaker stacked above",
       {{100, 200, 30, 5}, {110, 200, 30, 9}},
       0,
       {{0, 1}, {1, 0}}},
      {"never over another's marker: raised past it",
       {{100, 200, 30, 9}, {110, 215, 30, 5}},
       0,
       {{0, 0}, {1, 3}}},
      {"no room left: the weakest left out",
       {{100, 200, 30, 9}, {105, 200, 30, 7}, {110, 200, 30, 5}},
       200 - 2 * report::kLabelHeight,
       {{0, 0}, {1, 1}}},
  };
  for (const Case& c : cases) {
    const auto placed = report::PlacePeakLabels(c.wishes, c.ceiling);
    std::vector<std::pair<size_t, int>> got;
    for (const auto& p : placed) got.emplace_back(p.wish, p.level);
    EXPECT_EQ(got, c.placed) << c.what;
    for (size_t i = 0; i < placed.size(); ++i) {
      for (size_t j = i + 1; j < placed.size(); ++j) {
        const bool overlap = placed[i].left < placed[j].right && placed[j].left < placed[i].right &&
                             placed[i].top < placed[j].bottom && placed[j].top < placed[i].bottom;
        EXPECT_FALSE(overlap) << c.what << ": " << i << " and " << j;
      }
      for (const LabelWish& m : c.wishes) {  // the markers
        const bool covers = placed[i].left < m.x + report::kMarkerHalfWidth &&
                            m.x - report::kMarkerHalfWidth < placed[i].right &&
                            placed[i].top < m.y + 9 && m.y + 2 < placed[i].bottom;
        EXPECT_FALSE(covers) << c.what << ": label " << i << " over a marker";
      }
    }
  }
}

TEST(ReportFigures, PdfPrintPngHeatMapFilesTitleAndDate) {
  ScratchDir dir;
  RunImport(dir.path(), WorksFixture(), "2000\r");
  ASSERT_EQ(RunReport(dir.path(), {"--title", "Fields <&> of test"}).exit_code, 0);
  EXPECT_EQ(ReadFile(dir.File("report/spectrogram.pdf")).substr(0, 5), "%PDF-");
  // 960 x 500 CSS pixels at 300 dots per inch: 3000 x 1563.
  const std::string png = ReadFile(dir.File("report/spectrogram.png"));
  ASSERT_GT(png.size(), 24u);
  auto be32 = [&](size_t at) {
    return (static_cast<uint32_t>(static_cast<unsigned char>(png[at])) << 24) |
           (static_cast<unsigned char>(png[at + 1]) << 16) |
           (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
  };
  EXPECT_EQ(be32(16), 3000u);
  EXPECT_EQ(be32(20), 1563u);
  EXPECT_NE(ReadFile(dir.File("report/multi_rpys.svg")).find("data-papers=\"2\""),
            std::string::npos);
  EXPECT_EQ(ReadFile(dir.File("report/multi_rpys.png")).substr(1, 3), "PNG");
  const std::string page = ReadFile(dir.File("report/index.html"));
  EXPECT_NE(page.find("<h1>Fields &lt;&amp;&gt; of test</h1>"), std::string::npos);
  const std::string date = report::TableDate(dir.File("rpys.dbf"));
  ASSERT_EQ(date.size(), 10u);
  EXPECT_NE(page.find("from the run of " + date), std::string::npos);
  EXPECT_NE(page.find("3 papers published 2018\u20132019"), std::string::npos);
}

TEST(ReportFigures, DataSetNameAndTableDate) {
  EXPECT_EQ(report::DataSetName("", "/home/me/rpys/nanotubes"), "nanotubes");
  EXPECT_EQ(report::DataSetName("", "/home/me/rpys/nanotubes/"), "nanotubes");
  EXPECT_EQ(report::DataSetName("Given", "/x/y"), "Given");
  EXPECT_EQ(report::DataSetName("", "/"), "refyears report");
  ScratchDir dir;
  WriteFile(dir.File("t.dbf"), std::string("\x03\x7c\x0a\x11", 4));  // 2024-10-17
  EXPECT_EQ(report::TableDate(dir.File("t.dbf")), "2024-10-17");
  WriteFile(dir.File("bad.dbf"), std::string("\x03\x7c\x0d\x11", 4));  // month 13
  EXPECT_EQ(report::TableDate(dir.File("bad.dbf")), "");
  EXPECT_EQ(report::TableDate(dir.File("none.dbf")), "");
}

TEST(ReportRun, MultiRpysLeavesWindowsTheCitingYearCouldNotYetCiteUnranked) {
  ScratchDir dir;
  // Papers of 2019 citing 2010 .. 2018: the windows of 2015 on reach into
  // 2017, the second year before the citing year, or later.
  std::map<int, int> counts;
  for (int y = 2010; y <= 2018; ++y) counts[y] = 1 + (y % 3);
  RunImport(dir.path(), {{2019, ReferencesByYear(counts)}}, "\r");
  ASSERT_EQ(RunReport(dir.path(), {"--from", "2010"}).exit_code, 0);
  for (const auto& row : CsvRecords(dir.File("report/multi_rpys.csv"))) {
    const int rpy = std::stoi(row.at("rpy"));
    const bool ranked = !row.at("rank").empty();
    EXPECT_EQ(ranked, rpy <= 2014) << rpy;
  }
}

}  // namespace
}  // namespace refyears::testing
