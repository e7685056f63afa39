// The staging load: the records of data.dbf for the line rules (only CR LF
// ends a line, a final 0x1A is ignored, long lines are cut), a line-by-line
// reference on random files across the read buffer's boundaries, the records
// of normalised exports, and the failures of the text file.
#include "import/staging_load.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "base/error.h"
#include "import/normaliser.h"
#include "storage/layouts.h"
#include "storage/workareas.h"
#include "support/error_recorder.h"
#include "support/support.h"

namespace refyears {
namespace {

using testing::Printable;
using testing::ReadFile;
using testing::ScratchDir;
using testing::WriteFile;

constexpr size_t kRecordText = 1005;  // pointer (6) and field (999)
const std::string CRLF = "\r\n";

uint32_t U32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// The records of data.dbf after a load of "scopus.txt", each the 1005 bytes
// after its deletion flag, checked against the table's header and end mark.
std::vector<std::string> StagedRecords() {
  const std::string dbf = ReadFile("data.dbf");
  EXPECT_GE(dbf.size(), 99u);
  if (dbf.size() < 99) return {};
  const uint32_t count = U32(dbf, 4);
  const size_t header = static_cast<unsigned char>(dbf[8]) | static_cast<unsigned char>(dbf[9])
                                                                 << 8;
  EXPECT_EQ(header, 98u);
  EXPECT_EQ(dbf.size(), header + count * (kRecordText + 1) + 1);
  EXPECT_EQ(dbf.back(), '\x1A');
  std::vector<std::string> records;
  for (uint32_t r = 0; r < count && header + (r + 1) * (kRecordText + 1) < dbf.size(); ++r) {
    const size_t at = header + r * (kRecordText + 1);
    EXPECT_EQ(dbf[at], ' ') << "record " << r + 1 << " is marked as deleted";
    records.push_back(dbf.substr(at + 1, kRecordText));
  }
  return records;
}

// Loads `txt` as "scopus.txt" into a new `data` and returns its records.
std::vector<std::string> Load(const std::string& txt) {
  WriteFile("scopus.txt", txt);
  ResetWorkAreas();
  DBSELECTAREA(1);
  DefineTable("data", DataLayout(), StructureStart::kRecreate);
  EXPECT_TRUE(DBSDF("scopus.txt"));
  DBCLOSEALL();
  return StagedRecords();
}

// A line as its record stores it: cut or blank-padded to 1005 bytes.
std::string Record(const std::string& line) {
  std::string record = line.substr(0, kRecordText);
  record.resize(kRecordText, ' ');
  return record;
}

std::vector<std::string> Records(const std::vector<std::string>& lines) {
  std::vector<std::string> records;
  for (const std::string& line : lines) records.push_back(Record(line));
  return records;
}

void ExpectRecords(const std::vector<std::string>& got, const std::vector<std::string>& lines) {
  const std::vector<std::string> expected = Records(lines);
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(Printable(got[i]), Printable(expected[i])) << "record " << i + 1;
  }
}

// Only CR LF ends a line; a final 0x1A is no line; a line longer than the
// record keeps its first 1005 bytes and the rest up to its CR LF is skipped.
TEST(StagingLoad, CutsTheFileIntoOneRecordPerLine) {
  const std::string long1010 = std::string(1000, 'L') + "0123456789";
  const std::string exact1005 = "AB  - " + std::string(999, 'f');
  const struct {
    const char* name;
    std::string txt;
    std::vector<std::string> lines;
  } cases[] = {
      {"one CR LF", CRLF, {""}},
      {"two CR LF", CRLF + CRLF, {"", ""}},
      {"a last line without CR LF", "abc" + CRLF + "xyz", {"abc", "xyz"}},
      {"CR LF at the end gives no extra line", "abc" + CRLF, {"abc"}},
      {"one final 0x1A is ignored", "abc" + CRLF + "\x1A", {"abc"}},
      {"of two final 0x1A only the last is", "abc" + CRLF + "\x1A\x1A", {"abc", "\x1A"}},
      {"a 0x1A inside is data",
       "a\x1A"
       "b" +
           CRLF,
       {"a\x1A"
        "b"}},
      {"a 0x1A ends a last line without CR LF", "abc" + CRLF + "xyz\x1A", {"abc", "xyz"}},
      {"a lone CR and a lone LF are characters", "a\rb\nc" + CRLF, {"a\rb\nc"}},
      {"CR CR LF keeps the first CR", "TY  - JOUR\r\r\n\r\n", {"TY  - JOUR\r", ""}},
      {"a lone CR at the end stays", "abc" + CRLF + "x\r", {"abc", "x\r"}},
      {"LF CR LF", "\n\r\n", {"\n"}},
      {"a line of 1010 bytes keeps 1005", long1010 + CRLF + "xyz", {long1010, "xyz"}},
      {"a line of exactly 1005 bytes fills both fields", exact1005 + CRLF, {exact1005}},
      {"a line of 1006 bytes whose last byte is CR", exact1005 + "\r" + CRLF, {exact1005}},
      {"a line of 6 bytes leaves field blank", "TY  - " + CRLF, {"TY  - "}},
      {"6 blanks are a blank record", "      " + CRLF + "ER  - ", {"", "ER  - "}},
      {"NUL and high bytes are stored as they are",
       std::string("\0\xC3\xA9\xFF", 4) + CRLF,
       {std::string("\0\xC3\xA9\xFF", 4)}},
      {"an empty file", "", {}},
      {"a file of one 0x1A", "\x1A", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    ExpectRecords(Load(c.txt), c.lines);
  }
}

// The lines of `txt` cut the way the staging load cuts them, written directly.
std::vector<std::string> NaiveLines(std::string txt) {
  if (!txt.empty() && txt.back() == '\x1A') txt.pop_back();
  std::vector<std::string> lines;
  size_t at = 0;
  for (size_t found; (found = txt.find(CRLF, at)) != std::string::npos; at = found + 2) {
    lines.push_back(txt.substr(at, found - at));
  }
  if (at < txt.size()) lines.push_back(txt.substr(at));
  return lines;
}

// Random files of long lines with lone CRs, lone LFs and 0x1A bytes, whose
// line ends fall on and around the boundaries of the read buffer.
TEST(StagingLoad, AgreesWithALineByLineReferenceAcrossReadBuffers) {
  std::mt19937 random(4711);
  const std::string pieces[] = {"\r", "\n", CRLF, "\x1A", "\r\r\n", "\n\r"};
  for (size_t size : {kStagingReadBytes - 1, kStagingReadBytes, kStagingReadBytes + 1,
                      2 * kStagingReadBytes + 3}) {
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE("file of " + std::to_string(size) + " bytes, round " + std::to_string(round));
      std::string txt;
      while (txt.size() < size) {
        txt += std::string(random() % 2500, static_cast<char>('a' + random() % 26));
        txt += pieces[random() % 6];
      }
      txt.resize(size);
      // A CR LF whose CR is the last byte of the first buffer, or its LF the first of the next.
      const size_t split = kStagingReadBytes - 1 - round % 2;
      if (split + 1 < txt.size()) {
        txt[split - 1] = 'q';
        txt[split] = '\r';
        txt[split + 1] = '\n';
      }
      if (round == 2) txt.back() = '\x1A';
      ScratchDir dir;
      const std::vector<std::string> got = Load(txt);
      const std::vector<std::string> expected = Records(NaiveLines(txt));
      ASSERT_EQ(got.size(), expected.size());
      for (size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(Printable(got[i]), Printable(expected[i])) << "record " << i + 1;
      }
    }
  }
}

// A line of many megabytes is skipped while it streams past.
TEST(StagingLoad, SkipsTheRestOfAVeryLongLine) {
  ScratchDir dir;
  const std::string huge = "AB  - " + std::string(5 * kStagingReadBytes + 17, 'h');
  ExpectRecords(Load("TY  - JOUR" + CRLF + huge + CRLF + "ER  - " + CRLF),
                {"TY  - JOUR", huge, "ER  - "});
}

// What the records of `data` hold for exports with each kind of line end,
// after the normaliser: `pointer` and `field`.
TEST(StagingLoad, LoadsTheCleanedExport) {
  const std::string letters(2494, 'q');
  const struct {
    const char* name;
    std::string ris;
    std::vector<std::string> lines;
  } cases[] = {
      {"LF", "TY  - JOUR\nTI  - A title\nER  - \n", {"TY  - JOUR", "TI  - A title", "ER  - "}},
      {"CR LF",
       "TY  - JOUR\r\nTI  - A title\r\nER  - \r\n",
       {"TY  - JOUR\r", "", "TI  - A title\r", "", "ER  - \r", ""}},
      {"CR alone",
       "TY  - JOUR\rTI  - A title\rER  - \r",
       {"TY  - JOUR\r", "TI  - A title\r", "ER  - \r"}},
      {"no line end at the end", "TY  - JOUR\nER  - ", {"TY  - JOUR", "ER  - "}},
      {"UTF-8 byte-order mark", "\xEF\xBB\xBFTY  - JOUR\n", {"\xEF\xBB\xBFTY  - JOUR"}},
      {"the 2,500-character line",
       "TY  - JOUR\nAB  - " + letters + "\nER  - \n",
       {"TY  - JOUR", "AB  - " + letters.substr(0, 983) + "|||",
        "      " + letters.substr(983, 900) + "|||", "      " + letters.substr(1883), "ER  - "}},
      {"an empty export", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    WriteFile("scopus.ris", c.ris);
    NormaliseExport();
    ExpectRecords(Load(ReadFile("scopus.txt")), c.lines);
  }
}

// The fields of a record: pointer the first 6 bytes, field the next 999.
TEST(StagingLoad, FillsPointerAndFieldSideBySide) {
  ScratchDir dir;
  WriteFile("scopus.txt", "TY  - JOUR\r" + CRLF + "\xEF\xBB\xBFTY  - JOUR" + CRLF);
  ResetWorkAreas();
  DBSELECTAREA(1);
  DefineTable("data", DataLayout(), StructureStart::kRecreate);
  ASSERT_TRUE(DBSDF("scopus.txt"));
  ASSERT_EQ(LASTREC(), 2);
  DBGOTOP();
  EXPECT_EQ(FieldText("pointer"), "TY  - ");
  EXPECT_EQ(FieldText("field"), "JOUR\r" + std::string(994, ' '));
  DBSKIP();
  EXPECT_EQ(FieldText("pointer"), "\xEF\xBB\xBFTY ");
  EXPECT_EQ(FieldText("field"), " - JOUR" + std::string(992, ' '));
  DBCLOSEALL();
}

// The failures of the text file go to the error handler.
class StagingLoadFailure : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetWorkAreas();
    DBSELECTAREA(1);
    DefineTable("data", DataLayout(), StructureStart::kRecreate);
  }
  void TearDown() override { ResetWorkAreas(); }

  ScratchDir dir_;
  testing::ErrorRecorder recorder_;  // Quit unless a test answers otherwise
  std::vector<Error>& raised_ = recorder_.errors;
};

TEST_F(StagingLoadFailure, AMissingFileIsAnOpenErrorThatDefaultPassesOver) {
  recorder_.Answer(Choice::kDefault);
  EXPECT_FALSE(DBSDF("scopus.txt"));
  ASSERT_EQ(raised_.size(), 1u);
  EXPECT_EQ(raised_[0].Message(), "Error DBFNTX/1001  Open error: scopus.txt");
  EXPECT_EQ(raised_[0].os_code, 2);
  EXPECT_TRUE(raised_[0].can_retry);
  EXPECT_TRUE(raised_[0].can_default);
  EXPECT_EQ(LASTREC(), 0);
}

TEST_F(StagingLoadFailure, RetryOpensTheFileOnceItIsThere) {
  recorder_.Answer([](const Error&) {
    WriteFile("scopus.txt", "TY  - JOUR" + CRLF);
    return Choice::kRetry;
  });
  EXPECT_TRUE(DBSDF("scopus.txt"));
  ASSERT_EQ(raised_.size(), 1u);
  EXPECT_EQ(LASTREC(), 1);
}

TEST_F(StagingLoadFailure, QuitOnTheOpenErrorEndsTheRun) {
  EXPECT_THROW(DBSDF("scopus.txt"), QuitRun);
  ASSERT_EQ(raised_.size(), 1u);
}

TEST_F(StagingLoadFailure, AFileThatCannotBeReadIsAReadError) {
  ASSERT_EQ(mkdir("scopus.txt", 0755), 0);
  EXPECT_THROW(DBSDF("scopus.txt"), QuitRun);
  ASSERT_EQ(raised_.size(), 1u);
  EXPECT_EQ(raised_[0].Message(), "Error DBFNTX/1010  Read error: scopus.txt");
  EXPECT_EQ(raised_[0].os_code, 5);
  EXPECT_FALSE(raised_[0].can_default);
}

TEST_F(StagingLoadFailure, AnEmptyWorkAreaIsNotInUse) {
  WriteFile("scopus.txt", "TY  - JOUR" + CRLF);
  DBSELECTAREA(3);
  EXPECT_THROW(DBSDF("scopus.txt"), QuitRun);
  ASSERT_EQ(raised_.size(), 1u);
  EXPECT_EQ(raised_[0].Message(), "Error DBCMD/2001  Workarea not in use: __DBSDF");
}

}  // namespace
}  // namespace refyears
