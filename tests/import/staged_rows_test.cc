// The staging records read again from the cleaned export: every record the
// file gives is byte for byte the table's, records that left the ring are not
// given, a load that is not whole or a file changed since gives none, and the
// record parser leaves the same tables either way.
#include "import/staged_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "import/import_fixture.h"
#include "import/normaliser.h"
#include "import/parallel_load.h"
#include "import/record_parser.h"
#include "import/staging_cursor.h"
#include "import/staging_load.h"
#include "storage/layouts.h"
#include "storage/table.h"
#include "storage/workareas.h"
#include "support/support.h"
#include "support/table_dump.h"

namespace refyears {
namespace {

using testing::ScratchDir;
using testing::WriteFile;

// The bytes of record `recno` after its deletion flag, as the table holds them.
std::string TableRecord(Table& table, uint32_t recno) {
  table.GoTo(recno);
  std::string bytes;
  for (size_t i = 0; i < table.fields().size(); ++i) bytes += table.Raw(static_cast<int>(i));
  return bytes;
}

// Loads `text` as "scopus.txt" into a new `data` table in area 1.
Table& Load(const std::string& text, StagedText& staged) {
  ResetWorkAreas();
  WriteFile("scopus.txt", text);
  DBSELECTAREA(1);
  DefineTable("data", DataLayout(), StructureStart::kRecreate);
  EXPECT_TRUE(DBSDF("scopus.txt", staged));
  return *CurrentTable();
}

std::string Repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

TEST(StagedRows, GiveEveryRecordAsTheTableHoldsIt) {
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"lines ended by CR LF", "TY  - JOUR\r\nTI  - A title\r\n\r\nER  - \r\n"},
      {"a lone CR and LF inside a line", "AB  - a\rb\nc\r\nKW  - k\r\n"},
      {"a line longer than a record", "AB  - " + std::string(3000, 'x') + "\r\nER  - \r\n"},
      {"no line end after the last line", "TY  - JOUR\r\nER  - "},
      {"an end-of-file mark as the last byte", "TY  - JOUR\r\nER  - \x1A"},
      {"a CR LF cut by the pieces of the file", Repeat(std::string(2047, 'a') + "\r\n", 40)},
      {"more empty lines than the ring holds", Repeat("\r\n", 20000) + "ER  - \r\n"},
      {"many short lines", Repeat("N1  - x\r\n", 30000)},
      {"lines ending in blanks", "AB  - text   \r\nKW  - k \r\n      \r\n   \r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    StagedText staged;
    Table& table = Load(c.text, staged);
    std::unique_ptr<StagedRows> rows = StagedRows::For(staged, table);
    ASSERT_NE(rows, nullptr);
    const size_t record_bytes = static_cast<size_t>(table.record_length() - 1);
    for (uint32_t r = 1; r <= table.RecCount(); ++r) {
      const std::optional<std::string_view> line = rows->Line(r);
      ASSERT_TRUE(line.has_value()) << "record " << r;
      ASSERT_LE(line->size(), record_bytes) << "record " << r;
      std::string padded(*line);
      padded.resize(record_bytes, ' ');
      ASSERT_EQ(padded, TableRecord(table, r)) << "record " << r;
    }
    EXPECT_FALSE(rows->Line(table.RecCount() + 1).has_value());
    // The cursor reads the same fields, trimmed or not, from either source.
    StagingCursor from_rows(table, StagedRows::For(staged, table));
    const StagingCursor from_table(table);
    for (table.GoTo(1); !from_rows.Eof(); from_rows.Skip(1)) {
      ASSERT_EQ(from_rows.pointer(), from_table.pointer()) << from_rows.RecNo();
      ASSERT_EQ(from_rows.field(), from_table.field()) << from_rows.RecNo();
      ASSERT_EQ(from_rows.trimmed_field(), TrimmedEnd(from_table.field())) << from_rows.RecNo();
      ASSERT_EQ(from_table.trimmed_field(), TrimmedEnd(from_table.field())) << from_rows.RecNo();
    }
    if (table.RecCount() > StagedRows::kRingRecords) {
      EXPECT_FALSE(rows->Line(1).has_value()) << "the first record has left the ring";
    }
    ResetWorkAreas();
  }
}

// The lines are packed in the ring and wrap at its end: a record is given
// whole as long as the lines cut after it fit the rest of the ring (here 512
// lines of at most a record each, and the piece of the file cut ahead), and
// not at all once they have reached it, whatever the lengths of the lines
// (here up to more than a record, cut to its length).
TEST(StagedRows, GiveARecordWholeUntilLaterLinesReachIt) {
  ScratchDir dir;
  const size_t lengths[] = {0, 1005, 7, 3000, 500, 1004, 1, 999, 1006, 60};
  std::string text;
  const uint32_t lines = 3 * StagedRows::kRingRecords + 5;
  for (uint32_t i = 0; i < lines; ++i) {
    const size_t length = lengths[i % std::size(lengths)];
    text += std::string(length, static_cast<char>('a' + i % 26)) + "\r\n";
  }
  StagedText staged;
  Table& table = Load(text, staged);
  ASSERT_EQ(table.RecCount(), lines);
  const size_t record_bytes = static_cast<size_t>(table.record_length() - 1);
  ASSERT_LT(512 * record_bytes + 4 * record_bytes, StagedRows::kRingBytes);
  const auto whole = [&](std::optional<std::string_view> line, uint32_t recno) {
    if (!line) return false;
    std::string padded(*line);
    padded.resize(record_bytes, ' ');
    return padded == TableRecord(table, recno);
  };
  std::unique_ptr<StagedRows> rows = StagedRows::For(staged, table);
  ASSERT_NE(rows, nullptr);
  for (uint32_t r = 1; r <= lines; ++r) {
    const uint32_t newest = std::min<uint32_t>(lines, r + 512);
    ASSERT_TRUE(whole(rows->Line(newest), newest)) << "record " << newest;
    ASSERT_TRUE(whole(rows->Line(r), r)) << "record " << r << " after " << newest;
  }
  // Two thousand lines of about 640 bytes later, the first lines are gone
  // (an empty line, having no bytes, is never written over).
  rows = StagedRows::For(staged, table);
  ASSERT_TRUE(whole(rows->Line(2000), 2000));
  EXPECT_TRUE(whole(rows->Line(1), 1));
  EXPECT_FALSE(rows->Line(2).has_value());
  for (uint32_t r = 1; r <= 2000; ++r) {
    const std::optional<std::string_view> line = rows->Line(r);
    if (line) {
      ASSERT_TRUE(whole(line, r)) << "record " << r;
    }
  }
  ResetWorkAreas();
}

TEST(StagedRows, NoneForALoadThatIsNotWholeOrAFileChangedSince) {
  ScratchDir dir;
  const std::string text = "TY  - JOUR\r\nER  - \r\n";
  const struct {
    const char* name;
    void (*change)(Table& table, StagedText& staged);
  } cases[] = {
      {"as loaded", [](Table&, StagedText&) {}},
      {"no load", [](Table&, StagedText& staged) { staged = StagedText(); }},
      {"a record appended since", [](Table& table, StagedText&) { table.Append(); }},
      {"the file rewritten", [](Table&, StagedText&) { WriteFile("scopus.txt", "TY  - X\r\n"); }},
      {"the file removed", [](Table&, StagedText&) { std::remove("scopus.txt"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StagedText staged;
    Table& table = Load(text, staged);
    c.change(table, staged);
    EXPECT_EQ(StagedRows::For(staged, table) != nullptr, std::string(c.name) == "as loaded");
    ResetWorkAreas();
  }
}

// How the parser gets its records.
enum class Source { kTable, kExport, kExportBesideTheLoad };

// The import up to the parser, as the run does it, with the records read from
// the table, from the cleaned export, or from it while the table is still
// being loaded; the dumps of the five tables and of the staging table.
std::string ParseAndDump(const std::string& ris, Source source) {
  ResetWorkAreas();
  WriteFile("scopus.ris", ris);
  NormaliseExport();
  DBSELECTAREA(1);
  DefineTable("data", DataLayout(), StructureStart::kRecreate);
  StagingState state;
  if (source == Source::kExportBesideTheLoad) {
    state.load = ParallelLoad::Start("scopus.txt", *CurrentTable());
    EXPECT_NE(state.load, nullptr);
  } else {
    DBSDF("scopus.txt", state.staged);
  }
  const char* const names[] = {"ti", "au", "cs", "kw", "cr"};
  const Layout* layouts[] = {&TiLayout(), &AuLayout(), &CsLayout(), &KwLayout(), &CrLayout()};
  for (int i = 0; i < 5; ++i) {
    DBSELECTAREA(i + 2);
    DefineTable(names[i], *layouts[i], StructureStart::kEmpty);
  }
  if (source == Source::kTable) {
    ParseRecords();
  } else {
    ParseRecords(state);
  }
  EXPECT_EQ(state.load, nullptr);
  const int64_t staging_at = TableInArea(1)->RecNo();
  DBCLOSEALL();
  std::string dump = "data at " + std::to_string(staging_at) + "\n";
  for (const char* name : {"data", "ti", "au", "cs", "kw", "cr"}) {
    dump += testing::DumpTableText(std::string(name) + ".dbf");
  }
  return dump;
}

// A long line of more pieces than the ring holds sends the parser back past
// the ring, to the table (beside the load: once the load has ended).
TEST(StagedRows, TheParserLeavesTheSameTablesAsFromTheTable) {
  const std::string paper = "TY  - JOUR\nTI  - A title\nAU  - Smith, J.\nAD  - Somewhere\n";
  const struct {
    const char* name;
    std::string ris;
  } cases[] = {
      {"a paper with references",
       paper + "N1  - References: Smith, J., (2001) Title; \nDoe, A. (1998) Other\nER  - \n\n"},
      {"a long abstract", paper + "AB  - " + std::string(5000, 'a') + "\nKW  - after\nER  - \n\n"},
      {"an abstract longer than the ring", paper + "AB  - " + Repeat("word ", 800'000) +
                                               "\nKW  - after\nER  - \n\n" + paper + "ER  - \n"},
      {"markers in the lines' own text",
       paper + "T2  - a|||\nJ2  - b|||\nVL  - c|||\nIS  - d\nER  - \n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const std::string from_table = ParseAndDump(c.ris, Source::kTable);
    EXPECT_NE(from_table.find("A title"), std::string::npos);
    EXPECT_EQ(ParseAndDump(c.ris, Source::kExport), from_table);
    EXPECT_EQ(ParseAndDump(c.ris, Source::kExportBesideTheLoad), from_table);
  }
}

}  // namespace
}  // namespace refyears
