#include "import/record_parser.h"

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
using testing::ScratchDir;

struct Expected {
  std::string table;
  std::string field;
  std::vector<std::string> values;  // the field of every row, in record order
};

struct Case {
  std::string name;
  std::string ris;
  std::vector<Expected> expected;
};

void Check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    ParseExport(c.ris);
    for (const Expected& e : c.expected) {
      std::vector<std::string> got = Column(e.table, e.field);
      ASSERT_EQ(got.size(), e.values.size()) << c.name << ": rows of " << e.table;
      for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i], e.values[i]) << c.name << ": " << e.table << "." << e.field << " of row "
                                       << i + 1 << " is '" << Printable(got[i]) << "'";
      }
    }
  }
}

const std::string kPaper = "TY  - JOUR\nTI  - Title\n";

// The walk begins at the first record that has "TY" in its first six
// characters; a first line shifted by two to four bytes still has its type
// read after the "- ".
TEST(RecordParser, FindsTheFirstTypeLine) {
  const std::string two_papers =
      "TY  - JOUR\nTI  - First\nAU  - One, A.\nER  - \n\n"
      "TY  - BOOK\nTI  - Second\nAU  - Two, B.\nER  - \n";
  Check({
      {"no type line",
       "TI  - Title\nAU  - Kiss, A.\nKW  - word\n",
       {{"ti", "ti", {}}, {"au", "au", {}}, {"kw", "kw", {}}}},
      {"lines before the first type line",
       "AU  - Early, A.\nTI  - Early\nER  - \n" + kPaper + "AU  - Kiss, A.\n",
       {{"ti", "ti", {"Title"}}, {"au", "au", {"Kiss, A."}}}},
      {"no prefix", kPaper, {{"ti", "type", {"JOUR"}}}},
      {"1-byte prefix", "x" + kPaper, {{"ti", "type", {" JOUR"}}}},
      {"2-byte prefix", "xx" + kPaper, {{"ti", "type", {"JOUR"}}}},
      {"byte-order mark", "\xEF\xBB\xBF" + kPaper, {{"ti", "type", {"JOUR"}}}},
      {"4-byte prefix", "xxxx" + kPaper, {{"ti", "type", {"JOUR"}}}},
      {"5-byte prefix: the second paper is number 1",
       "xxxxx" + two_papers,
       {{"ti", "ti", {"Second"}},
        {"ti", "nr", {"n1"}},
        {"ti", "type", {"BOOK"}},
        {"au", "au", {"Two, B."}}}},
      {"a later type line keeps its '- '",
       "TY  - A- B\nTI  - 1\nTY  - A- B\nTI  - 2\n",
       {{"ti", "type", {"B", "A- B"}}}},
      {"CR LF: the type carries its CR", "TY  - JOUR\r\nTI  - T\r\n", {{"ti", "type", {"JOUR\r"}}}},
  });
}

// Papers are numbered from the first type line on, and every row of a paper
// carries its number.
TEST(RecordParser, NumbersThePapers) {
  std::vector<std::string> lines, numbers;
  for (int i = 1; i <= 12; ++i) {
    lines.push_back("TY  - JOUR");
    lines.push_back("TI  - Paper " + std::to_string(i));
    lines.push_back("KW  - k" + std::to_string(i));
    lines.push_back("ER  - ");
    lines.push_back("");
    numbers.push_back("n" + std::to_string(i));
  }
  Check({{"twelve papers", Export(lines), {{"ti", "nr", numbers}, {"kw", "nr", numbers}}}});
}

// Every field of `ti` from its tag or phrase, with the extraction of its rule.
TEST(RecordParser, FillsThePaperRow) {
  const std::string ris = Export({
      "TY  - JOUR",
      "TI  - Information fusion",
      "T2  - Pattern Recognition Letters",
      "J2  - Pattern Recogn. Lett.",
      "VL  - 24",
      "IS  - 13",
      "SP  - 2115",
      "EP  - 2125",
      "PY  - 2003",
      "DO  - 10.1016/S0167-8655(03)00079-5",
      "SN  - 01678655 (ISSN) ",
      "AB  - An abstract.",
      "N1  - Cited By (since 1996):17",
      "N1  - Export Date: 3 July 2020",
      "LA  - English",
      "N1  - Correspondence Address: Jain, A.; Dept.",
      "N1  - Funding Details: NSF, 1234",
      "UR  - https://www.scopus.com/x",
      "ER  - ",
  });
  ScratchDir dir;
  ParseExport(ris);
  const std::vector<testing::Row> rows = ReadRows("ti");
  ASSERT_EQ(rows.size(), 1u);
  const testing::Row expected = {
      {"nr", "n1"},
      {"type", "JOUR"},
      {"ti", "Information fusion"},
      {"jf", "Pattern Recognition Letters"},
      {"ja", "Pattern Recogn. Lett."},
      {"vol", "24"},
      {"is", "13"},
      {"bp", "2115"},
      {"ep", "2125"},
      {"py", "2003"},
      {"sn", "01678655 (ISSN)"},
      {"abs", "An abstract."},
      {"tc", "17"},
      {"exp", "3 July 2020"},
      {"doi", "10.1016/S0167-8655(03)00079-5"},
      {"la", "English"},
      {"funding", "NSF, 1234"},
      {"url", "https://www.scopus.com/x"},
      {"corradr", "Jain, A.; Dept."},
  };
  for (const auto& [field, value] : expected) {
    EXPECT_EQ(rows[0].at(field), value) << "field " << field;
  }
}

// Values of one line: repeated tags overwrite, slashes leave the year, the
// citation count is the number after the colon, and a text too long for its
// field is cut to the width.
TEST(RecordParser, TakesTheValuesOfTheLines) {
  Check({
      {"two TI lines make two rows of the same paper",
       kPaper + "PY  - 2001\nTI  - Again\nPY  - 2002\n",
       {{"ti", "ti", {"Title", "Again"}},
        {"ti", "nr", {"n1", "n1"}},
        {"ti", "py", {"2001", "2002"}}}},
      {"repeated tags: the last stays",
       kPaper + "T2  - One\nT2  - Two\nAB  - First\nAB  - Second\n"
                "N1  - Cited By (since 1996):3\nN1  - Cited By (since 1996):4\n",
       {{"ti", "jf", {"Two"}}, {"ti", "abs", {"Second"}}, {"ti", "tc", {"4"}}}},
      {"slashes after the year", kPaper + "PY  - 2010///\n", {{"ti", "py", {"2010"}}}},
      {"a full date loses its slashes and is cut to 7",
       kPaper + "PY  - 2010/05/17/\n",
       {{"ti", "py", {"2010051"}}}},
      {"a citation count", kPaper + "N1  - Cited By (since 1996):17\n", {{"ti", "tc", {"17"}}}},
      {"the phrase without a count gives 0",
       kPaper + "N1  - Cited By (since 1996):\n",
       {{"ti", "tc", {"0"}}}},
      {"a title cut to 254",
       "TY  - JOUR\nTI  - " + std::string(300, 't') + "\n",
       {{"ti", "ti", {std::string(254, 't')}}}},
      {"case-sensitive tags and phrases",
       kPaper +
           "t2  - lower\nN1  - references: Kiss, A., (1999) T\nN1  - cited by (since 1996):5\n",
       {{"ti", "jf", {""}}, {"ti", "tc", {""}}, {"cr", "cr", {}}}},
      {"CR LF: the CR stays in every value",
       "TY  - JOUR\r\nTI  - A title\r\nPY  - 2001\r\nAB  - Text.\r\n",
       {{"ti", "ti", {"A title\r"}}, {"ti", "py", {"2001\r"}}, {"ti", "abs", {"Text.\r"}}}},
  });
}

// The ordered table: the first test that holds takes the record. Tags 1 to
// 10 come before every phrase; each phrase comes before the tags after it;
// a tag is two capitals anywhere in the first six characters.
TEST(RecordParser, DispatchesInTheOrderOfTheTable) {
  Check({
      {"a title line is never a phrase",
       kPaper + "T2  - Cited By (since 1996):5\n",
       {{"ti", "jf", {"Cited By (since 1996):5"}}, {"ti", "tc", {""}}}},
      {"a phrase before UR",
       kPaper + "UR  - Cited By (since 1996):5\n",
       {{"ti", "url", {""}}, {"ti", "tc", {"5"}}}},
      {"a phrase before LA",
       kPaper + "LA  - Funding Details: NSF\n",
       {{"ti", "la", {""}}, {"ti", "funding", {"NSF"}}}},
      {"a phrase before AU",
       kPaper + "AU  - Export Date: 1 May 2020\n",
       {{"au", "au", {}}, {"ti", "exp", {"1 May 2020"}}}},
      {"KW before References:",
       kPaper + "KW  - References: Kiss, A., (1999) T\n",
       {{"kw", "kw", {"References: Kiss, A., (1999) T"}}, {"cr", "cr", {}}}},
      {"References: before TY",
       kPaper + "TY  - References: Kiss, A., (1999) T\nTI  - Next\n",
       {{"cr", "cr", {"Kiss, A., (1999) T"}}, {"cr", "nr", {"n1"}}, {"ti", "nr", {"n1", "n1"}}}},
      {"an abstract with References: starts a list",
       kPaper + "AB  - See References: Smith, J., (2001) Title\n",
       {{"ti", "abs", {""}}, {"cr", "cr", {"Smith, J., (2001) Title"}}, {"cr", "rpy", {"2001"}}}},
      {"an abstract with a phrase sets that field",
       kPaper + "AB  - Text with Correspondence Address: Kiss, A.\n",
       {{"ti", "abs", {""}}, {"ti", "corradr", {"Kiss, A."}}}},
      {"ISBN 9 holds the tag IS",
       "TY  - BOOK\nTI  - T\nISBN 9780123456\n",
       {{"ti", "is", {"780123"}}}},
      {"a tag anywhere in the six characters",
       kPaper + "xxxxKW\n",
       {{"kw", "kw", {""}}, {"kw", "nr", {"n1"}}}},
      {"other tags and blank lines are ignored",
       kPaper + "M3  - Article\nDB  - Scopus\n\nER  - \n",
       {{"ti", "ti", {"Title"}}, {"au", "au", {}}, {"cr", "cr", {}}}},
  });
}

// A record's values reach only its own row: before its "TI" line, and in a
// record without one, there is no row to write to, and they are dropped.
TEST(RecordParser, KeepsEveryValueInItsOwnPaper) {
  Check({
      {"values of the first paper before its title",
       "TY  - JOUR\nPY  - 1999\nAB  - Early\nTI  - One\nVL  - 3\n",
       {{"ti", "py", {""}}, {"ti", "abs", {""}}, {"ti", "vol", {"3"}}}},
      {"a record without a title",
       kPaper + "PY  - 2001\nER  - \n\nTY  - JOUR\nT2  - Stub\nPY  - 1999\nAB  - Stub abstract\n"
                "N1  - Cited By (since 1996):9\nAU  - Stub, A.\nER  - \n",
       {{"ti", "ti", {"Title"}},
        {"ti", "py", {"2001"}},
        {"ti", "jf", {""}},
        {"ti", "abs", {""}},
        {"ti", "tc", {""}},
        {"au", "nr", {"n2"}}}},
      {"values before the title of a later record",
       kPaper + "PY  - 2001\nER  - \n\nTY  - JOUR\nAU  - Kiss, A.\nPY  - 1999\nTI  - Two\n"
                "PY  - 2000\n",
       {{"ti", "py", {"2001", "2000"}}, {"ti", "nr", {"n1", "n2"}}, {"au", "nr", {"n2"}}}},
  });
}

// A text that stands in its own lines but without letters at a piece
// boundary being lost: words of 5 letters and a blank.
std::string LongText(size_t length) {
  std::string text;
  for (size_t i = 0; text.size() < length; ++i) {
    text += static_cast<char>('a' + i % 26);
    if (i % 6 == 5) text += ' ';
  }
  text.resize(length);
  if (text.back() == ' ') text.back() = 'z';
  return text;
}

// A long line cut by the normaliser into pieces is joined again, however
// many pieces it has, and each continuation record is still visited on its
// own.
TEST(RecordParser, JoinsTheLongLines) {
  const struct {
    size_t length;
    size_t pieces;
  } cases[] = {{800, 1}, {1500, 2}, {2500, 3}, {3500, 4}, {9674, 11}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    ScratchDir dir;
    const std::string text = LongText(c.length);
    ParseExport(kPaper + "AB  - " + text + "\nKW  - after\n");
    EXPECT_EQ(ReadRows("data").size(), 2 + c.pieces + 1) << c.length << " characters";
    EXPECT_EQ(Column("ti", "abs"), std::vector<std::string>{text}) << c.length << " characters";
    EXPECT_EQ(Column("kw", "kw"), std::vector<std::string>{"after"});
  }
}

// Markers in a line's own text join the next record; a phrase in a
// continuation piece is seen when the walk reaches that record.
TEST(RecordParser, TreatsMarkersAndContinuationRecords) {
  const std::string head(1300, 'x');
  Check({
      {"a marker in the text joins the next record",
       kPaper + "T2  - A|||B\nKW  - next\n",
       {{"ti", "jf", {"ABnext"}}, {"kw", "kw", {"next"}}}},
      {"a marker on the last record", kPaper + "T2  - A|||", {{"ti", "jf", {"A"}}}},
      {"tag lines with markers join at most three records",
       kPaper + "T2  - A|||\nKW  - b|||\nKW  - c|||\nKW  - d\n",
       {{"ti", "jf", {"Abc"}}, {"kw", "kw", {"bcd", "cd", "d"}}}},
      {"a phrase in a continuation piece",
       kPaper + "AB  - " + head + " Export Date: 1 May 2020\n",
       {{"ti", "abs", {head + " Export Date: 1 May 2020"}}, {"ti", "exp", {"1 May 2020"}}}},
      {"References: in a continuation piece",
       kPaper + "AB  - " + head + " References: Kiss, A., (1999) Work\n",
       {{"ti", "abs", {head + " References: Kiss, A., (1999) Work"}},
        {"cr", "cr", {"Kiss, A., (1999) Work"}},
        {"cr", "rpy", {"1999"}}}},
  });
}

}  // namespace
}  // namespace refyears
