// The CSV reader: RFC 4180 records with their start lines, whatever the line
// ends, and the lenient reading of what sloppy exports write.
#include "convert/csv_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/support.h"

namespace refyears::convert {
namespace {

struct Record {
  int line;
  std::vector<std::string> fields;
  bool operator==(const Record&) const = default;
};

void PrintTo(const Record& r, std::ostream* os) {
  *os << "line " << r.line << ":";
  for (const std::string& f : r.fields) *os << " [" << refyears::testing::Printable(f) << "]";
}

std::vector<Record> ReadAll(const std::string& bytes, bool* open_quote = nullptr) {
  refyears::testing::ScratchDir dir;
  refyears::testing::WriteFile(dir.File("in.csv"), bytes);
  InputFile file(dir.File("in.csv"));
  CsvReader reader(file);
  std::vector<Record> records;
  std::vector<std::string> fields;
  int line = 0;
  while (reader.Next(fields, line)) records.push_back({line, fields});
  if (open_quote != nullptr) *open_quote = reader.ended_in_open_quote();
  return records;
}

TEST(CsvReader, RecordsAndTheirLines) {
  struct {
    const char* name;
    std::string bytes;
    std::vector<Record> records;
  } cases[] = {
      {"plain LF", "a,b\nc,d\n", {{1, {"a", "b"}}, {2, {"c", "d"}}}},
      {"CR LF, no final line end", "a,b\r\nc,d", {{1, {"a", "b"}}, {2, {"c", "d"}}}},
      {"CR alone", "a\rb\r", {{1, {"a"}}, {2, {"b"}}}},
      {"a BOM before the header", "\xEF\xBB\xBFTitle,EID\n", {{1, {"Title", "EID"}}}},
      {"quoted comma, doubled quote, line breaks",
       "\"x, y\",\"say \"\"hi\"\"\",\"one\r\ntwo\nthree\"\nnext\n",
       {{1, {"x, y", "say \"hi\"", "one\r\ntwo\nthree"}}, {4, {"next"}}}},
      {"empty fields and a trailing comma",
       ",a,,\n\"\",b\n",
       {{1, {"", "a", "", ""}}, {2, {"", "b"}}}},
      {"empty lines are no records", "\n\r\na\n\n", {{3, {"a"}}}},
      {"a quote inside an unquoted field", "5\" disk,b\n", {{1, {"5\" disk", "b"}}}},
      {"text after a closing quote", "\"a\"b,c\n", {{1, {"ab", "c"}}}},
      {"bytes 0x00 and 0xFF",
       std::string("a\0b,\xFF\n", 6),
       {{1, {std::string("a\0b", 3), "\xFF"}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadAll(c.bytes), c.records);
  }
}

TEST(CsvReader, AnOpenQuoteAtTheEndDropsOnlyTheLastRecord) {
  bool open_quote = false;
  EXPECT_EQ(ReadAll("a,b\n\"never closed,c\nd\n", &open_quote),
            (std::vector<Record>{{1, {"a", "b"}}}));
  EXPECT_TRUE(open_quote);
}

// A record much larger than the reader's block crosses many blocks whole.
TEST(CsvReader, CellsAcrossManyBlocks) {
  std::string big(3u << 20, 'q');
  big[1000000] = '"';  // a doubled quote near a block edge
  std::string quoted = big;
  size_t at = quoted.find('"');
  quoted.insert(at, "\"");
  std::vector<Record> records = ReadAll("x,\"" + quoted + "\"\n" + big.substr(0, 10) + "\n");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].fields[1], big);
  EXPECT_EQ(records[1], (Record{2, {"qqqqqqqqqq"}}));
}

// A CR LF inside a quoted cell is one line break, also where the reader's
// 1 MiB block ends between its CR and its LF.
TEST(CsvReader, LineBreaksInQuotedCellsAtTheEdgeOfABlock) {
  constexpr size_t kBlock = 1 << 20;
  struct {
    const char* name;
    size_t cr_at;  // offset of the CR in the file
    const char* end;
  } cases[] = {
      {"CR LF split by the block edge", kBlock - 1, "\r\n"},
      {"CR LF inside a block", kBlock - 2, "\r\n"},
      {"CR alone at the block edge", kBlock - 1, "\r"},
      {"CR alone before a quote at the block edge", kBlock - 1, "\r\"\"\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string cell(c.cr_at - 1, 'x');  // after the opening quote
    std::string bytes = "\"" + cell + c.end + "y\"\nnext\n";
    int breaks = 0;
    for (size_t i = 0; i < std::strlen(c.end); ++i) {
      breaks += c.end[i] == '\n' || (c.end[i] == '\r' && c.end[i + 1] != '\n');
    }
    std::vector<Record> records = ReadAll(bytes);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1], (Record{1 + breaks + 1, {"next"}}));
  }
}

}  // namespace
}  // namespace refyears::convert
