// The cutting of JSON inputs into work records: every shape gives exactly its
// records, byte for byte and with the line each starts on, also when records
// cross the reading buffer's edge or are larger than it.
#include "convert/json_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/file_io.h"
#include "support/support.h"

namespace refyears::convert {
namespace {

using testing::ScratchDir;
using testing::WriteFile;

// The defaulted comparison lets EXPECT_EQ check whole vectors, bytes and line together.
struct Record {
  std::string bytes;
  int line;
  bool operator==(const Record&) const = default;
};

// Runs `bytes` through a real file, so that the buffered reading is tested too. Each record is
// copied out because the view must not outlive the reader, which ends with this function; an error
// thrown by the reader passes to the caller.
std::vector<Record> Cut(const std::string& bytes) {
  ScratchDir dir;
  WriteFile(dir.File("in.json"), bytes);
  InputFile file(dir.File("in.json"));
  JsonRecords records(file);
  std::vector<Record> out;
  std::string_view record;
  while (records.Next(record)) out.push_back({std::string(record), records.line()});
  return out;
}

struct Shape {
  const char* name;
  std::string input;
  std::vector<Record> records;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the whole
// input when a case fails.
void PrintTo(const Shape& shape, std::ostream* os) { *os << shape.name; }

class Shapes : public ::testing::TestWithParam<Shape> {};

TEST_P(Shapes, GiveTheirRecords) { EXPECT_EQ(Cut(GetParam().input), GetParam().records); }

const std::string kA = R"({"id":"W1","t":"a } ] { [ \" \\"})";
// The record has "results" and "items" of its own, the keys that hold the records in the page
// shapes below: they must not be cut into as well.
const std::string kB = R"({"id":"W2","results":[1],"items":[{"x":1}]})";

INSTANTIATE_TEST_SUITE_P(
    Json, Shapes,
    ::testing::Values(
        Shape{"Array", "\xEF\xBB\xBF[\n" + kA + ",\n" + kB + "\n]", {{kA, 2}, {kB, 3}}},
        Shape{"JsonLines", kA + "\n\n" + kB + "\r\n" + kA, {{kA, 1}, {kB, 3}, {kA, 4}}},
        Shape{"OpenAlexPage",
              R"({"meta":{"count":2,"next_cursor":null},"results":[)" + kA + "," + kB +
                  R"(],"group_by":[{"key":"k"}]})",
              {{kA, 1}, {kB, 1}}},
        Shape{"CrossrefPage",
              R"({"status":"ok","message":{"facets":{},"items":[)" + kA + "," + kB +
                  R"(],"query":{"start-index":0}}})",
              {{kA, 1}, {kB, 1}}},
        Shape{"CrossrefDataFile", "{\"items\": [\n " + kA + "\n]}\n", {{kA, 2}}},
        Shape{"PrettyObjectsOneAfterAnother",
              "{\n \"id\": \"W1\"\n}\n{\n \"id\": \"W2\"\n}\n",
              {{"{\n \"id\": \"W1\"\n}", 1}, {"{\n \"id\": \"W2\"\n}", 4}}},
        Shape{"EmptyArray", "[]", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JsonRecords, RecordsAcrossAndBeyondTheBufferComeWhole) {
  // Records of many sizes, one of them larger than the first buffer (4 MiB).
  std::vector<std::string> records;
  for (int i = 0; i < 3000; ++i) {
    // Padding runs from 0 to 6972 bytes, about 10 MB in all, so buffer edges fall at varied places
    // inside records.
    records.push_back(R"({"id":"W)" + std::to_string(i) + R"(","pad":")" +
                      std::string(static_cast<size_t>(i % 997) * 7, 'x') + "\"}");
  }
  records[1500] = R"({"id":"big","pad":")" + std::string(9u << 20, 'y') + "\"}";
  std::string lines, array = "[";
  for (size_t i = 0; i < records.size(); ++i) {
    lines += records[i] + "\n";
    array += (i ? "," : "") + records[i];
  }
  array += "]";
  for (const std::string& input : {lines, array}) {
    std::vector<Record> got = Cut(input);
    ASSERT_EQ(got.size(), records.size());
    for (size_t i = 0; i < records.size(); ++i) ASSERT_EQ(got[i].bytes, records[i]) << i;
    EXPECT_EQ(got.back().line, input == lines ? 3000 : 1);
  }
}

TEST(JsonRecords, FailsNamingTheLineOnACutOrForeignInput) {
  struct Case {
    std::string input;
    const char* message;
  };
  for (const Case& c : std::vector<Case>{
           {"[\n" + kA + ",\n{\"id\":\"W2\",", "line 3: the JSON ends inside a value"},
           {"{\"meta\":{},\"results\":[" + kA, "the JSON ends inside a value"},
           {"[1]]", "unbalanced \"]\""},
           {"hello", "line 1: not a JSON object or array of objects"},
       }) {
    try {
      Cut(c.input);
      ADD_FAILURE() << "no failure for " << c.input;
    } catch (const ConvertError& error) {
      // Only a part is compared, so the message may say more around it.
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace refyears::convert
