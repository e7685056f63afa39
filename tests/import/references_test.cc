#include "import/references.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import_fixture.h"
#include "support/support.h"

namespace refyears {
namespace {

using testing::Column;
using testing::Export;
using testing::ParseExport;
using testing::Printable;
using testing::ReadRows;
using testing::Row;
using testing::ScratchDir;

// The year stands in the 4 characters after the first "(", or else after
// the first "(" behind the first ")"; a window reads as a year only when its
// number is above 0.
TEST(ReferenceYear, FollowsTheWorkedExamples) {
  const struct {
    std::string text;
    int year;  // 0: none
  } cases[] = {
      {"Smith, J., (2001) Title, 3, pp. 1-2", 2001},
      {"(Some Org) Report (1998)", 1998},
      {"Smith, J., Title of a work without a year", 0},
      {"Smith, J., (n.d.) Title (1999)", 1999},
      {"Nagy, B., (Eds.) (2001) Handbook", 2001},
      {"Doe, A., (In press) Journal", 0},
      {"Smith, J. (Ed.) 1999, Title", 199},
      {"Smith, J., (199)", 199},
      {"Smith, J., (19", 19},
      {"Kiss, A., (2001a) Title", 2001},
      {"Kiss, A., (12345) Title", 1234},
      {"Smith, J., ( 2001) Title", 200},
      {"Kiss, A., (0000) x (1999)", 1999},
      {"Kiss, A., (-123) x (1999)", 1999},
      {"Smith (abcd", 0},
      {"Vol. 1) Smith, (n.d.) Title (2003)", 0},
      {"Title (", 0},
      {"A (n.d.) B (c) (1999)", 0},
      {"Brunelli, R., Person identification (1995) IEEE Trans. PAMI, 12 (10), pp. 955-966", 1995},
      {"Kiss, A., (2001)\r", 2001},
  };
  for (const auto& c : cases) {
    const std::optional<Number> year = ReferenceYear(c.text);
    if (c.year == 0) {
      EXPECT_FALSE(year.has_value()) << "'" << c.text << "' gives " << year->whole();
    } else {
      ASSERT_TRUE(year.has_value()) << "'" << c.text << "' gives no year";
      EXPECT_EQ(year->whole(), c.year) << "'" << c.text << "'";
    }
  }
}

// A list ends at a line that has the form of a tag line, not at every line
// with a hyphen in its fifth place.
TEST(ReferenceList, EndsAtATagLine) {
  const struct {
    std::string pointer;
    bool tag_line;
  } cases[] = {
      {"UR  - ", true},  {"N1  - ", true},  {"ER  - ", true},  {"T2  - ", true},  {"ER  -", false},
      {"Ruiz-F", false}, {"Best-R", false}, {"ISIS-3", false}, {"ur  - ", false}, {"1A  - ", false},
      {"Ab  - ", false}, {"      ", false}, {"UR - -", false}, {"UR  -x", false}, {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsTagLine(c.pointer), c.tag_line) << "'" << c.pointer << "'";
  }
}

const std::string kPaper = "TY  - JOUR\nTI  - Title\n";

struct ListCase {
  std::string name;
  std::string ris;
  std::vector<Row> rows;  // the expected rows of cr: nr, crnr, cr, rpy
};

void CheckLists(const std::vector<ListCase>& cases) {
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    ParseExport(c.ris);
    const std::vector<Row> rows = ReadRows("cr");
    ASSERT_EQ(rows.size(), c.rows.size()) << c.name;
    for (size_t i = 0; i < rows.size(); ++i) {
      for (const auto& [field, value] : c.rows[i]) {
        EXPECT_EQ(rows[i].at(field), value) << c.name << ": " << field << " of row " << i + 1
                                            << " is '" << Printable(rows[i].at(field)) << "'";
      }
    }
  }
}

Row Ref(std::string crnr, std::string cr, std::string rpy, std::string nr = "n1") {
  return {{"nr", std::move(nr)},
          {"crnr", std::move(crnr)},
          {"cr", std::move(cr)},
          {"rpy", std::move(rpy)}};
}

// One row per line of the list: the first reference after the colon of its
// note, each further line whole with its first six characters.
TEST(ReferenceList, MakesOneRowPerLine) {
  CheckLists({
      {"a list ended by a tag line",
       kPaper + "N1  - References: Kiss, A., (2001) One; \nNagy, B., (1999) Two; \n"
                "Doe, C., Three\nUR  - https://x\n",
       {Ref("1", "Kiss, A., (2001) One;", "2001"), Ref("2", "Nagy, B., (1999) Two;", "1999"),
        Ref("3", "Doe, C., Three", "")}},
      {"a hyphen in the fifth place does not end the list",
       kPaper + "N1  - References: Kiss, A., (2001) One; \nRuiz-Feal, I., (1998) Two; \n"
                "ISIS-3 Collaborative Group, (1988) Three\nUR  - https://x\n",
       {Ref("1", "Kiss, A., (2001) One;", "2001"), Ref("2", "Ruiz-Feal, I., (1998) Two;", "1998"),
        Ref("3", "ISIS-3 Collaborative Group, (1988) Three", "1988")}},
      {"a blank line inside the list",
       kPaper + "N1  - References: Kiss, A., (2001) One\n\nNagy, B., (1999) Two\nER  - \n",
       {Ref("1", "Kiss, A., (2001) One", "2001"), Ref("2", "", ""),
        Ref("3", "Nagy, B., (1999) Two", "1999")}},
      {"a note with nothing after the phrase",
       kPaper + "N1  - References:\nKiss, A., (2001) One\nER  - \n",
       {Ref("1", "", ""), Ref("2", "Kiss, A., (2001) One", "2001")}},
      {"the character after the colon is skipped",
       kPaper + "N1  - References:Smith, J., (2001)\nER  - \n",
       {Ref("1", "mith, J., (2001)", "2001")}},
      {"an earlier colon",
       kPaper + "N1  - Note: x References: Smith, J., (2001)\nER  - \n",
       {Ref("1", "x References: Smith, J., (2001)", "2001")}},
      {"a list that runs to the end of the table",
       kPaper + "N1  - References: Kiss, A., (2001) One\nNagy, B., (1999) Two",
       {Ref("1", "Kiss, A., (2001) One", "2001"), Ref("2", "Nagy, B., (1999) Two", "1999")}},
      {"two lists of one paper, each numbered from 1",
       kPaper + "N1  - References: A, (2001)\nB, (2002)\nN1  - References: C, (2003)\n"
                "TY  - JOUR\nN1  - References: D, (2004)\n",
       {Ref("1", "A, (2001)", "2001"), Ref("2", "B, (2002)", "2002"), Ref("1", "C, (2003)", "2003"),
        Ref("1", "D, (2004)", "2004", "n2")}},
      {"a reference longer than 254 with its year beyond",
       kPaper + "N1  - References: " + std::string(300, 'r') + " (1987)\nER  - \n",
       {Ref("1", std::string(254, 'r'), "1987")}},
  });
}

// The record that ends a list is dispatched like any other.
TEST(ReferenceList, HandsTheLineThatEndsItBack) {
  ScratchDir dir;
  ParseExport(kPaper + "N1  - References: Kiss, A., (2001) One\nUR  - https://x\nKW  - word\n");
  EXPECT_EQ(Column("ti", "url"), std::vector<std::string>{"https://x"});
  EXPECT_EQ(Column("kw", "kw"), std::vector<std::string>{"word"});
  EXPECT_EQ(Column("cr", "crnr"), std::vector<std::string>{"1"});
}

// With CR LF line ends each reference line is followed by a blank record,
// which the list takes as a line: the references get the odd positions, and
// the CR of each stays in its text.
TEST(ReferenceList, TakesTheBlankRecordsOfCrLfInput) {
  CheckLists(
      {{"CR LF",
        Export({"TY  - JOUR", "TI  - T", "N1  - References: Kiss, A., (2001) One; ",
                "Nagy, B., (1999) Two; ", "Doe, C., (1990) Three", "UR  - https://x"},
               "\r\n"),
        {Ref("1", "Kiss, A., (2001) One; \r", "2001"), Ref("2", "", ""),
         Ref("3", "Nagy, B., (1999) Two; \r", "1999"), Ref("4", "", ""),
         Ref("5", "Doe, C., (1990) Three\r", "1990"), Ref("6", "", "")}},
       {"CR alone",
        Export({"TY  - JOUR", "TI  - T", "N1  - References: Kiss, A., (2001) One",
                "Nagy, B., (1999) Two", "UR  - https://x"},
               "\r"),
        {Ref("1", "Kiss, A., (2001) One\r", "2001"), Ref("2", "Nagy, B., (1999) Two\r", "1999")}}});
}

// The lines of a list get no long-line merge: a reference line that the
// normaliser cut is one row per piece, each continuation with its six
// blanks.
TEST(ReferenceList, KeepsThePiecesOfALongLineApart) {
  ScratchDir dir;
  ParseExport(kPaper + "N1  - References: Kiss, A., (2001) One\n" + std::string(1000, 'a') +
              " (1999) x\nER  - \n");
  const std::vector<Row> rows = ReadRows("cr");
  ASSERT_EQ(rows.size(), 3u);
  // The line begins at byte 63 of the export; its first piece ends at byte 1000.
  EXPECT_EQ(rows[1].at("crnr"), "2");
  EXPECT_EQ(rows[1].at("cr"), std::string(254, 'a'));
  EXPECT_EQ(rows[1].at("rpy"), "");
  EXPECT_EQ(rows[2].at("crnr"), "3");
  EXPECT_EQ(rows[2].at("cr"), std::string(6, ' ') + std::string(62, 'a') + " (1999) x");
  EXPECT_EQ(rows[2].at("rpy"), "1999");
}

// `crnr` holds four characters: the 10000th line of one list is '1000'.
TEST(ReferenceList, CutsThePositionToFourDigits) {
  ScratchDir dir;
  std::string ris = kPaper + "N1  - References: first\n";
  for (int i = 2; i <= 10001; ++i) ris += "line " + std::to_string(i) + "\n";
  ParseExport(ris + "ER  - \n");
  const std::vector<std::string> positions = Column("cr", "crnr");
  ASSERT_EQ(positions.size(), 10001u);
  EXPECT_EQ(positions[9998], "9999");
  EXPECT_EQ(positions[9999], "1000");
  EXPECT_EQ(positions[10000], "1000");
}

}  // namespace
}  // namespace refyears
