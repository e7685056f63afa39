// Which papers count as given twice, and how a current Scopus note line is
// split back into the classic notes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/duplicates.h"
#include "convert/ris_notes.h"

namespace refyears::convert {
namespace {

// The default year makes two papers agree on it unless a case names another, so only "Editorial"
// of 2019 against 2020 differs by year. Authors, pages and the in-press mark keep the defaults of
// Paper.
Paper Make(const std::string& eid, const std::string& doi, const std::string& title,
           const std::string& year = "2020") {
  Paper paper;
  paper.eid = eid;
  paper.doi = doi;
  paper.title = title;
  paper.year = year;
  return paper;
}

TEST(DuplicateFilter, SameIdElseSameDoiElseSameTitleAndYear) {
  struct {
    const char* name;
    Paper first, second;
    bool duplicate;
  } cases[] = {
      {"same EID", Make("2-s2.0-1", "", "A"), Make("2-s2.0-1", "", "B"), true},
      {"same DOI, other EIDs (Scopus lists some works twice)", Make("2-s2.0-1", "10.1/X", "A"),
       Make("2-s2.0-2", "10.1/x", "A"), true},
      {"same title and year, no ids", Make("", "", "Tracking the roots!"),
       Make("", "", "tracking THE roots"), true},
      {"same title, other year", Make("", "", "Editorial", "2019"), Make("", "", "Editorial"),
       false},
      {"same title, other DOIs", Make("", "10.1/a", "Editorial"), Make("", "10.1/b", "Editorial"),
       false},
      {"same title, other Scopus EIDs", Make("2-s2.0-1", "", "Correction"),
       Make("2-s2.0-2", "", "Correction"), false},
      {"a Scopus paper and its WoS record without DOIs", Make("2-s2.0-1", "", "Roots of RPYS"),
       Make("WOS:0001", "", "Roots of RPYS"), true},
      {"nothing to compare", Make("", "", ""), Make("", "", ""), false},
  };
  // The filter remembers what it was shown, so each case gets a fresh one; otherwise an EID such
  // as 2-s2.0-1, used in several cases, would match a paper of an earlier case.
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    DuplicateFilter filter;
    // This call also records the first paper, which is what the second is compared with, so the
    // order of the two calls matters.
    EXPECT_FALSE(filter.SeenBefore(c.first));
    EXPECT_EQ(filter.SeenBefore(c.second), c.duplicate);
  }
}

TEST(JoinedNote, SplitsAtTheNamesOfScopusNotesOnly) {
  struct {
    const char* note;
    std::vector<std::string> notes;
  } cases[] = {
      {"Export Date: 5 May 2024; Cited By: 12; Correspondence Address: J. Smith; Dept A, Univ B; "
       "email: j@b.org; CODEN: ABCD",
       {"Export Date: 5 May 2024", "Cited By: 12",
        "Correspondence Address: J. Smith; Dept A, Univ B; email: j@b.org", "CODEN: ABCD"}},
      {"Cited By (since 1996):4", {"Cited By (since 1996):4"}},
      {"References: Smith, J., A (2001) B; Export Date: not a note here",
       {"References: Smith, J., A (2001) B; Export Date: not a note here"}},
      {"Export Date: 1 May 2024; References: X, Y., Z (1999) Q; W, V., U (2000) T",
       {"Export Date: 1 May 2024", "References: X, Y., Z (1999) Q; W, V., U (2000) T"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitJoinedNote(c.note), c.notes) << c.note;
}

}  // namespace
}  // namespace refyears::convert
