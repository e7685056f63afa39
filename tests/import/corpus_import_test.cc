// Real exports through the import: the tables must hold what the export's own
// text holds. The expectations are read from the .ris text by a small reader
// of its own, line by line, independent of the normaliser, the staging table
// and the record parser.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "import/abstract_export.h"
#include "import_fixture.h"
#include "run/alternate_lines.h"
#include "storage/workareas.h"
#include "support/support.h"

namespace refyears {
namespace {

using testing::CorpusDir;
using testing::ParseExport;
using testing::Printable;
using testing::ReadFile;
using testing::ReadRows;
using testing::Row;
using testing::ScratchDir;

struct Paper {
  std::string nr, ti, jf, py, doi, abs;
};

struct Line {
  std::string nr, text;
};

// What the export holds, read from its text.
struct Holdings {
  size_t type_lines = 0;
  std::vector<Paper> papers;  // one per "TI" line, with the values after it in its record
  std::vector<Line> authors, addresses, keywords, references;
  size_t hyphen_lines = 0;               // reference lines with "-" in the fifth place
  std::vector<std::string> stray_lines;  // untagged lines outside a reference list
};

std::string TrimBlanks(std::string_view s) {
  const size_t end = s.find_last_not_of(' ');
  return std::string(end == std::string_view::npos ? "" : s.substr(0, end + 1));
}

bool IsTag(std::string_view line) {
  return line.size() >= 5 && line[0] >= 'A' && line[0] <= 'Z' &&
         ((line[1] >= 'A' && line[1] <= 'Z') || (line[1] >= '0' && line[1] <= '9')) &&
         line.substr(2, 3) == "  -";
}

bool Has(std::string_view s, std::string_view t) { return s.find(t) != std::string_view::npos; }

Holdings ReadHoldings(const std::string& ris) {
  Holdings h;
  std::vector<std::string_view> lines;
  std::string_view rest(ris);
  while (!rest.empty()) {
    const size_t lf = rest.find('\n');
    lines.push_back(rest.substr(0, lf));
    rest = lf == std::string_view::npos ? std::string_view() : rest.substr(lf + 1);
  }
  if (!lines.empty() && lines[0].substr(0, 3) == "\xEF\xBB\xBF") lines[0].remove_prefix(3);

  std::string nr;
  bool has_row = false;
  bool in_list = false;
  for (std::string_view line : lines) {
    if (in_list && !IsTag(line)) {
      h.references.push_back({nr, TrimBlanks(line)});
      if (line.size() >= 5 && line[4] == '-') ++h.hyphen_lines;
      continue;
    }
    in_list = false;
    if (!IsTag(line)) {
      if (!line.empty() && !nr.empty()) h.stray_lines.push_back(std::string(line));
      continue;
    }
    const std::string tag(line.substr(0, 2));
    const std::string value = TrimBlanks(line.size() > 6 ? line.substr(6) : "");
    if (tag == "TY") {
      ++h.type_lines;
      nr = "n" + std::to_string(h.type_lines);
      has_row = false;
      continue;
    }
    if (nr.empty()) continue;
    if (tag == "TI") {
      h.papers.push_back({nr, value, "", "", "", ""});
      has_row = true;
    }
    Paper* paper = has_row ? &h.papers.back() : nullptr;
    if (tag == "T2" && paper) paper->jf = value;
    if (tag == "PY" && paper) {
      paper->py = value;
      std::erase(paper->py, '/');
    }
    if (tag == "DO" && paper) paper->doi = value;
    if (tag == "AU") h.authors.push_back({nr, value});
    if (tag == "AD") h.addresses.push_back({nr, value});
    if (tag == "KW") h.keywords.push_back({nr, value});
    if (tag == "AB" && paper) paper->abs = value;
    // The notes of the exports up to 2022 hold one phrase each.
    if (tag == "N1" && Has(value, "References:")) {
      h.references.push_back({nr, value.substr(std::min(value.size(), value.find(':') + 2))});
      in_list = true;
    }
  }
  return h;
}

// A value as a field of `width` stores it and the reader gives it back.
std::string Stored(const std::string& value, size_t width) {
  return TrimBlanks(std::string_view(value).substr(0, width));
}

struct CorpusFile {
  std::string name;
  size_t type_lines;       // as the corpus notes count them
  size_t reference_lines;  // as the corpus notes count them
};

class CorpusImport : public ::testing::TestWithParam<CorpusFile> {};

TEST_P(CorpusImport, TablesHoldWhatTheExportHolds) {
  REFYEARS_REQUIRE_CORPUS();
  const CorpusFile& file = GetParam();
  const std::string ris = ReadFile(CorpusDir() + "/" + file.name);
  ASSERT_FALSE(ris.empty()) << file.name;
  const Holdings h = ReadHoldings(ris);
  ASSERT_EQ(h.type_lines, file.type_lines) << "the reader of this test, on " << file.name;
  ASSERT_EQ(h.references.size(), file.reference_lines) << "the reader of this test";
  ASSERT_TRUE(h.stray_lines.empty()) << "an untagged line outside a list: " << h.stray_lines[0];

  ScratchDir dir;
  ParseExport(ris);

  // Papers: one row per title line, each with its own record's values.
  const std::vector<Row> ti = ReadRows("ti");
  ASSERT_EQ(ti.size(), h.papers.size()) << file.name;
  for (size_t i = 0; i < ti.size(); ++i) {
    const Paper& want = h.papers[i];
    SCOPED_TRACE(want.nr);
    EXPECT_EQ(ti[i].at("nr"), want.nr);
    EXPECT_EQ(ti[i].at("ti"), Stored(want.ti, 254));
    EXPECT_EQ(ti[i].at("jf"), Stored(want.jf, 254));
    EXPECT_EQ(ti[i].at("py"), Stored(want.py, 7));
    EXPECT_EQ(ti[i].at("doi"), Stored(want.doi, 50));
    EXPECT_EQ(ti[i].at("abs"), want.abs) << "abstract of " << want.abs.size() << " characters";
  }

  // Authors, addresses and keywords: one row per line, in order.
  const struct {
    const char* table;
    const char* field;
    size_t width;
    const std::vector<Line>& lines;
  } row_tables[] = {
      {"au", "au", 30, h.authors}, {"cs", "cs", 250, h.addresses}, {"kw", "kw", 30, h.keywords}};
  for (const auto& t : row_tables) {
    const std::vector<Row> rows = ReadRows(t.table);
    ASSERT_EQ(rows.size(), t.lines.size()) << file.name << ": rows of " << t.table;
    for (size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].at("nr"), t.lines[i].nr) << t.table << " row " << i + 1;
      EXPECT_EQ(rows[i].at(t.field), Stored(t.lines[i].text, t.width))
          << t.table << " row " << i + 1;
    }
  }

  // References: one row per reference line (a line that the normaliser cut
  // gives a further row per piece, beginning with six blanks), with the year
  // that stands in the first parentheses.
  std::vector<Row> cr;
  for (Row& row : ReadRows("cr")) {
    if (row.at("cr").compare(0, 6, "      ") != 0) cr.push_back(std::move(row));
  }
  ASSERT_EQ(cr.size(), h.references.size()) << file.name;
  size_t dated = 0;
  for (size_t i = 0; i < cr.size(); ++i) {
    const std::string& text = h.references[i].text;
    EXPECT_EQ(cr[i].at("nr"), h.references[i].nr) << "reference " << i + 1;
    EXPECT_EQ(cr[i].at("cr"), Stored(text, 254)) << "reference " << i + 1;
    const size_t open = text.find('(');
    if (open != std::string::npos && open + 5 < text.size() && text[open + 5] == ')' &&
        text.substr(open + 1, 4).find_first_not_of("0123456789") == std::string::npos &&
        text.substr(open + 1, 4) != "0000") {
      ++dated;
      EXPECT_EQ(cr[i].at("rpy"), std::to_string(std::stoi(text.substr(open + 1, 4))))
          << "reference " << i + 1 << ": " << Printable(text);
    }
  }
  EXPECT_GT(dated, cr.size() / 2) << "most references hold '(yyyy)'";
  EXPECT_GT(h.hyphen_lines, 0u) << file.name << " has reference lines with '-' in fifth place";
}

INSTANTIATE_TEST_SUITE_P(Exports, CorpusImport,
                         ::testing::Values(CorpusFile{"wostools_2020.ris", 836, 16144},
                                           CorpusFile{"scopus4histcite_2020.ris", 87, 2581},
                                           CorpusFile{"bibliotobler_citees_2021.ris", 938, 5885}),
                         [](const auto& info) {
                           std::string name = info.param.name.substr(0, info.param.name.find('.'));
                           std::erase(name, '_');
                           return name;
                         });

// The abstracts of an export with very long abstract lines reach
// "abstract.txt" whole, one line per paper, in paper order.
TEST(CorpusAbstracts, ReachTheAbstractFileWhole) {
  REFYEARS_REQUIRE_CORPUS();
  const struct {
    const char* name;
    size_t longest;  // the longest abstract is at least this long
  } files[] = {{"phdchapter1_2025.ris", 9000}, {"scopus4histcite_2020.ris", 2000}};
  for (const auto& [name, at_least] : files) {
    SCOPED_TRACE(name);
    const std::string ris = ReadFile(CorpusDir() + "/" + name);
    ASSERT_FALSE(ris.empty()) << name;
    const Holdings h = ReadHoldings(ris);
    std::string expected;
    size_t longest = 0;
    for (const Paper& paper : h.papers) {
      if (paper.abs.empty() || static_cast<unsigned char>(paper.abs[0]) <= ' ') continue;
      if (!expected.empty()) expected += "\r\n";
      expected += paper.nr + std::string(9 - paper.nr.size(), ' ') + "| " + paper.abs;
      longest = std::max(longest, paper.abs.size());
    }
    expected += '\x1A';
    ASSERT_GT(longest, at_least) << name;

    ScratchDir dir;
    ParseExport(ris);
    AlternateLines abstract_lines;
    ExportAbstracts(abstract_lines);
    ResetWorkAreas();
    const std::string got = ReadFile("abstract.txt");
    ASSERT_EQ(got.size(), expected.size()) << name;
    EXPECT_TRUE(got == expected) << name << ": first difference at byte "
                                 << std::mismatch(got.begin(), got.end(), expected.begin()).first -
                                        got.begin();
  }
}

}  // namespace
}  // namespace refyears
