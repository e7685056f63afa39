// The matcher seen through the report: a tiny export of papers citing the
// variant spellings of works, imported by a real refyears run, then
// refyears-report; work_members.csv must show each pair of texts in one work
// or in two, and cited_works.csv the counts of the works as matched.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "report/report_fixture.h"

namespace refyears::testing {
namespace {

struct Pair {
  const char* what;
  std::string a, b;
  bool joined;
  const char* rule;  // the rule of b when joined
};

// Each pair in a year of its own and by authors of its own, so that no pair
// meets another; Web of Science texts in the shape the converter writes them
// (the year in parentheses, for the run's year rule). The texts as cr stores
// them end in ";".
const std::vector<Pair>& Pairs() {
  static const std::vector<Pair> pairs = {
      {"initials with and without points, Scopus and WoS style",
       "Chou, S.Y., Krauss, P.R., Imprint lithography with 25-nanometer resolution (1996) Science, "
       "272 (5258), pp. 85-87",
       "Chou, SY, (1996) SCIENCE, V272, P85, DOI 10.1126/science.272.5258.85", true, "volume-page"},
      {"journal abbreviated, page range and first page",
       "Terris, B.D., Thomson, T., (2005) J. Phys. D: Appl. Phys., 38, pp. R199-R222",
       "Terris, B.D., (2005) Journal of Physics D, 38, p. R199", true, "volume-page"},
      {"DOI appended",
       "Krone, P., Makarov, D., (2009) J. Appl. Phys., 106, p. 103913. , "
       "10.1063/1.3260240",
       "Krone, P., (2009) J APPL PHYS, V106, DOI 10.1063/1.3260240", true, "doi"},
      {"quoted title, no journal in one",
       "Tobler, W., A computer movie simulating urban growth in the Detroit region (1970) Economic "
       "Geography, 46, pp. 234-240",
       "Tobler, W.R., \"A Computer Movie Simulating Urban Growth in the Detroit Region\" (1970)",
       true, "title"},
      {"corporate author, one report",
       "World Health Organization, Global status report on alcohol and health (2014) Geneva",
       "World Health Organization., Global Status Report on Alcohol and Health (2014) WHO Press",
       true, "title"},
      {"anonymous author, equal after folding", "(1992) Angew. Chem., 104, pp. 100-105",
       "(1992) ANGEW CHEM 104 PP 100 105", true, "text"},
      {"two papers of one author in one year and journal",
       "Bertram, H.N., Williams, M., SNR and density limit estimates: A comparison of longitudinal "
       "and perpendicular recording (2000) IEEE Trans. Magn., 36 (1), pp. 4-9",
       "Bertram, H.N., Williams, M., SNR and density limit estimates: Part II (2000) IEEE Trans. "
       "Magn., 36 (1), pp. 10-15",
       false, ""},
      {"a DOI that disagrees with the text",
       "Smith, J., (2001) Nature, 410, pp. 5-9. , DOI 10.1038/35065000",
       "Smith, J., (2001) Nature, 412, pp. 100-104. , DOI 10.1038/35065000", false, ""},
      {"anonymous authors, same volume and page", "(1993) Angew. Chem., 121, pp. 100-105",
       "(1993) Chem. Rev., 121, pp. 100-110", false, ""},
      {"corporate author, two reports",
       "United Nations, World population prospects: the revision of the year (1999) New York",
       "United Nations, Human development report for the new century (1999) New York", false, ""},
      // The run reads 199 from " 199" after "(Ed.)"; the parser sees no year in
      // either text, so author, volume and page do not join them.
      {"no year of its own", "Miller, K. (Ed.) 1999, Old Journal, 410, p. 5",
       "Miller, K. (Ed.) 1999, OLD JOURNAL, V410, P5", false, ""},
  };
  return pairs;
}

// Two papers cite each pair: the first text twice, the second once.
std::vector<FixturePaper> Papers() {
  FixturePaper first{2020, {}}, second{2021, {}};
  for (const Pair& p : Pairs()) {
    first.references.push_back(p.a);
    first.references.push_back(p.b);
    second.references.push_back(p.a);
  }
  return {first, second};
}

// work_members.csv as text → (work, rule), and cited_works.csv as work → n_cr.
struct ReportWorks {
  std::map<std::string, std::pair<std::string, std::string>> member;
  std::map<std::string, std::string> ncr;
};

ReportWorks Read(const std::string& out) {
  ReportWorks works;
  for (const auto& m : CsvRecords(out + "/work_members.csv")) {
    works.member[m.at("text")] = {m.at("work"), m.at("rule")};
  }
  for (const auto& w : CsvRecords(out + "/cited_works.csv")) works.ncr[w.at("work")] = w.at("n_cr");
  return works;
}

std::string Stored(const std::string& text) { return text + ";"; }

TEST(MatchThroughReport, JoinsVariantsAndKeepsDifferentWorksApart) {
  ScratchDir dir;
  RunImport(dir.path(), Papers(), "\r");
  const ProcessResult report = RunReport(dir.path(), {"--out", "out"});
  ASSERT_EQ(report.exit_code, 0) << report.err;
  const ReportWorks works = Read(dir.File("out"));
  for (const Pair& p : Pairs()) {
    SCOPED_TRACE(p.what);
    ASSERT_TRUE(works.member.count(Stored(p.a))) << p.a;
    ASSERT_TRUE(works.member.count(Stored(p.b))) << p.b;
    const auto& [work_a, rule_a] = works.member.at(Stored(p.a));
    const auto& [work_b, rule_b] = works.member.at(Stored(p.b));
    if (p.joined) {
      EXPECT_EQ(work_a, work_b);
      EXPECT_EQ(rule_b == "exact" ? rule_a : rule_b, p.rule);
      EXPECT_EQ(works.ncr.at(work_a), "3");
    } else {
      EXPECT_NE(work_a, work_b);
      EXPECT_EQ(works.ncr.at(work_a), "2");
      EXPECT_EQ(works.ncr.at(work_b), "1");
    }
  }
}

// A --merges line whose text no cited reference of the run carries has no
// effect: each such line is named with the file and its line, and the rest
// of the file still applies.
TEST(MatchThroughReport, WarnsOfEveryDecisionLineThatMatchesNoCitedReference) {
  ScratchDir dir;
  RunImport(dir.path(), Papers(), "\r");
  const Pair& a = Pairs()[7];
  const Pair& b = Pairs()[0];
  auto quoted = [](const std::string& text) {
    std::string q = "\"";
    for (char c : text) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
  };
  WriteFile(dir.File("merges.csv"),
            "decision,text_a,text_b\n"  // 1
            "join," +
                quoted(Stored(a.a)) + "," + quoted(Stored(a.b)) + "\n" +  // 2
                "# a comment\n"                                           // 3
                "join," +
                quoted(Stored(b.a)) + ",\"Nobody, X., (1999) Nowhere\"\n" +  // 4
                "apart,\"first\nof two lines\",unknown too\n"                // 5-6
                "apart," +
                quoted(b.a) + "," + quoted(Stored(b.b)) + "\n");  // 7
  const ProcessResult report = RunReport(dir.path(), {"--out", "out", "--merges", "merges.csv"});
  ASSERT_EQ(report.exit_code, 0) << report.err;
  // The program's own lines (a sanitizer build adds its notes after them).
  std::string own;
  for (size_t at = 0; at < report.err.size();) {
    size_t end = report.err.find('\n', at);
    end = end == std::string::npos ? report.err.size() : end + 1;
    if (report.err.compare(at, 16, "refyears-report:") == 0) own += report.err.substr(at, end - at);
    at = end;
  }
  EXPECT_EQ(own,
            "refyears-report: merges.csv:4: warning: \"Nobody, X., (1999) Nowhere\" matches no "
            "cited reference of this run, so this join has no effect\n"
            "refyears-report: merges.csv:5: warning: neither text matches a cited reference of "
            "this run, so this apart has no effect\n"
            // a long text is shown to its first 80 bytes
            "refyears-report: merges.csv:7: warning: \"" +
                b.a.substr(0, 80) +
                "...\" matches no cited reference "
                "of this run, so this apart has no effect\n");
  const ReportWorks works = Read(dir.File("out"));
  EXPECT_EQ(works.member.at(Stored(a.a)).first, works.member.at(Stored(a.b)).first)
      << "the line that matches still joins";
}

// The user's decisions, through --merges: a pair the rules keep apart is
// joined, a pair they join is kept apart; --match none and exact count more works.
TEST(MatchThroughReport, AppliesTheUsersDecisionsAndTheModes) {
  ScratchDir dir;
  RunImport(dir.path(), Papers(), "\r");
  const Pair& apart = Pairs()[7];   // the DOI that disagrees with the text
  const Pair& joined = Pairs()[0];  // Scopus and WoS style
  auto quoted = [](const std::string& text) {
    std::string q = "\"";
    for (char c : text) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
  };
  WriteFile(dir.File("merges.csv"), "decision,text_a,text_b\njoin," + quoted(Stored(apart.a)) +
                                        "," + quoted(Stored(apart.b)) + "\napart," +
                                        quoted(Stored(joined.a)) + "," + quoted(Stored(joined.b)) +
                                        "\n");
  const ProcessResult report = RunReport(dir.path(), {"--out", "out", "--merges", "merges.csv"});
  ASSERT_EQ(report.exit_code, 0) << report.err;
  const ReportWorks works = Read(dir.File("out"));
  EXPECT_EQ(works.member.at(Stored(apart.a)).first, works.member.at(Stored(apart.b)).first);
  EXPECT_EQ(works.member.at(Stored(apart.b)).second, "user");
  EXPECT_NE(works.member.at(Stored(joined.a)).first, works.member.at(Stored(joined.b)).first);

  WriteFile(dir.File("bad.csv"), "join,only one text\n");
  const ProcessResult bad = RunReport(dir.path(), {"--out", "out2", "--merges", "bad.csv"});
  EXPECT_NE(bad.exit_code, 0);
  EXPECT_NE(bad.err.find("bad.csv:1: expected 3 fields"), std::string::npos) << bad.err;

  std::map<std::string, std::size_t> count;
  for (const char* mode : {"none", "exact", "variants"}) {
    const std::string out = std::string("out-") + mode;
    ASSERT_EQ(RunReport(dir.path(), {"--out", out, "--match", mode}).exit_code, 0) << mode;
    count[mode] = Read(dir.File(out)).ncr.size();
  }
  EXPECT_EQ(count["none"], 2 * Pairs().size());
  EXPECT_EQ(count["exact"], count["none"] - 1);      // the anonymous pair folds alike
  EXPECT_EQ(count["variants"], Pairs().size() + 5);  // six pairs joined, five kept apart
}

}  // namespace
}  // namespace refyears::testing
