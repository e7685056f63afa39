#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "match/work_matcher.h"
#include "match_results.h"
#include "support/support.h"

namespace refyears::match {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The file: optional header, "join"/"apart", texts quoted by RFC 4180 rules
// (commas, doubled quotes and line breaks inside), comments, blank lines, a
// byte-order mark and CR LF line ends.
TEST(LoadDecisions, ReadsTheFile) {
  testing::ScratchDir dir;
  testing::WriteFile(dir.File("merges.csv"),
                     "\xEF\xBB\xBF"
                     "decision,text_a,text_b\r\n"
                     "# Chou's two papers: \"apart\", checked by hand\r\n"
                     "join,\"Chou, S.Y., (1996) Science, 272, p. 85\",Chou SY 1996 SCIENCE\r\n"
                     "\r\n"
                     "APART,\"A \"\"quoted\"\" title, (2001)\",\"two\nlines   \"\n"
                     "join,x,\"\"\"\"");
  Decisions decisions;
  std::string error;
  ASSERT_TRUE(LoadDecisions(dir.File("merges.csv"), &decisions, &error)) << error;
  EXPECT_EQ(
      decisions.joins(),
      (Pairs{{"Chou, S.Y., (1996) Science, 272, p. 85", "Chou SY 1996 SCIENCE"}, {"x", "\""}}));
  EXPECT_EQ(decisions.aparts(), (Pairs{{"A \"quoted\" title, (2001)", "two\nlines"}}));
}

// A file that cannot be read or holds a malformed line fails with the file,
// the line where the record began and the cause.
TEST(LoadDecisions, NamesFileLineAndCause) {
  testing::ScratchDir dir;
  struct {
    const char* content;
    const char* error;
  } cases[] = {
      {"join,a,b\nmerge,a,b\n", "m.csv:2: unknown decision \"merge\" (expected join or apart)"},
      {"join,a\n", "m.csv:1: expected 3 fields (decision,text_a,text_b), found 2"},
      {"join,a,b\n\njoin,a,b,c\n", "m.csv:3: expected 3 fields (decision,text_a,text_b), found 4"},
      {"join,a,\"b\n\nc\n", "m.csv:1: a quoted text opened on this line is never closed"},
      {"join,\"a\nb\",c\njoin,a\"b,c\n",
       "m.csv:3: a quote inside a text that does not begin with one"},
      {"join,\"a\"b,c\n", "m.csv:1: a quoted text must be followed by a comma or the line end"},
      {"apart,a,   \n", "m.csv:1: a reference text is empty"},
      {"decision,text_a,text_b\ndecision,text_a,text_b\n",
       "m.csv:2: unknown decision \"decision\" (expected join or apart)"},
  };
  for (const auto& c : cases) {
    testing::WriteFile(dir.File("m.csv"), c.content);
    Decisions decisions;
    std::string error;
    EXPECT_FALSE(LoadDecisions(dir.File("m.csv"), &decisions, &error)) << c.content;
    EXPECT_EQ(error, dir.File(c.error)) << c.content;
  }
  Decisions decisions;
  std::string error;
  EXPECT_FALSE(LoadDecisions(dir.File("missing.csv"), &decisions, &error));
  EXPECT_EQ(error, dir.File("missing.csv: cannot be opened: No such file or directory"));
  EXPECT_FALSE(LoadDecisions(dir.path(), &decisions, &error));  // a folder
  EXPECT_NE(error.find(dir.path() + ": cannot be read"), std::string::npos) << error;
}

// The user's joins join even where a rule would refuse; the user's "apart"
// keeps two texts in different works against every rule and every chain of
// joins, and wins over a join of the same pair. Decisions that name texts of
// other years do nothing.
TEST(MatchYear, AppliesUserDecisionsOnTop) {
  const std::string a = "Chou, S.Y., (1997) J. Vac. Sci. Technol., B, 15, pp. 2897-2904;";
  const std::string b = "Chou, S.Y., (1997) J. Vac. Sci. Technol., B, 15, pp. 2799-2803";
  const std::string a_upper = "CHOU S.Y. (1997) J VAC SCI TECHNOL B 15 PP 2897-2904";
  const std::string a_wos = "Chou SY, 1997, J VAC SCI TECHNOL B, V15, P2897";

  // The rules keep a and b apart (first pages differ); the user joins them,
  // and a's WoS form (same first page as a) joins their work by the rule.
  Decisions join;
  join.Join(b, a);
  join.Join("Not, A., text of this year", a);
  EXPECT_EQ(Groups(MatchYear(Texts({a, b, a_wos}), Mode::kVariants, join)),
            "0 exact | 0 user | 0 volume-page");

  Decisions apart;
  apart.KeepApart(a_upper, a_wos);
  // a joins a_upper (equal folded texts) and would join a_wos (volume and
  // page): kept apart from a_upper's work, a_wos stays alone, in either order.
  EXPECT_EQ(Groups(MatchYear(Texts({a, a_upper, a_wos}), Mode::kVariants, apart)),
            "0 exact | 0 text | 1 exact");
  EXPECT_EQ(Groups(MatchYear(Texts({a_wos, a, a_upper}), Mode::kVariants, apart)),
            "0 exact | 1 exact | 1 text");

  // Apart wins over join; trailing blanks in a decision do not matter.
  Decisions both;
  both.Join(a, a_upper);
  both.KeepApart(a + "  ", a_upper);
  EXPECT_EQ(Groups(MatchYear(Texts({a, a_upper}), Mode::kVariants, both)), "0 exact | 1 exact");

  // Decisions act in the other modes too.
  Decisions join_raw;
  join_raw.Join(a, b);
  EXPECT_EQ(Groups(MatchYear(Texts({a, b}), Mode::kNone, join_raw)), "0 exact | 0 user");
}

// A user's join may make a work of several first pages; a text of another
// page is still refused by it, and one of its pages is still taken in.
TEST(MatchYear, AWorkOfSeveralPagesRefusesAnotherPage) {
  const std::string a = "Lee, K., Spin waves in thin films (2005) Phys. Rev. B, 71, p. 100";
  const std::string b = "Lee, K., Spin waves in thin films (2005) Phys. Rev. B, 71, p. 150";
  const std::string c = "Lee, K., (2005) Phys. Rev. B, 71, p. 300";
  const std::string d = "Lee K, 2005, PHYS REV B, V71, P150";
  Decisions join;
  join.Join(a, b);
  EXPECT_EQ(Groups(MatchYear(Texts({a, b, c, d}), Mode::kVariants, join)),
            "0 exact | 0 user | 1 exact | 0 volume-page");
  EXPECT_EQ(Groups(MatchYear(Texts({c, a, b, d}), Mode::kVariants, join)),
            "0 exact | 1 exact | 1 user | 1 volume-page");
}

}  // namespace
}  // namespace refyears::match
