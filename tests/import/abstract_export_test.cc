#include "import/abstract_export.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include "base/error.h"
#include "console/output.h"
#include "run/alternate_lines.h"
#include "storage/layouts.h"
#include "storage/workareas.h"
#include "support/error_recorder.h"
#include "support/support.h"

namespace refyears {
namespace {

using testing::FileExists;
using testing::Printable;
using testing::ReadFile;
using testing::ScratchDir;
using testing::WriteFile;

class AbstractExport : public ::testing::Test {
 protected:
  void SetUp() override {
    console_was_on_ = ConsoleOn();
    ResetWorkAreas();
  }
  void TearDown() override {
    ResetWorkAreas();
    SetErrorHandler(nullptr);
    SetConsole(console_was_on_);
  }

  // A paper table with these rows (nr, abs), in area 1.
  static void MakePapers(const std::vector<std::pair<std::string, std::string>>& rows) {
    DBSELECTAREA(1);
    DefineTable("ti", TiLayout(), StructureStart::kRecreate);
    for (const auto& [nr, abstract] : rows) {
      DBAPPEND();
      FieldPut("nr", nr);
      if (!abstract.empty()) FieldPut("abs", abstract);
    }
  }

  bool console_was_on_ = true;
};

// "temp.txt" holds CR LF and the line "nr| abstract" of every paper whose
// trimmed abstract begins with a byte above the blank, then 0x1A;
// "abstract.txt" is the same without its first two bytes.
TEST_F(AbstractExport, WritesOneLinePerAbstract) {
  const struct {
    std::string name;
    std::vector<std::pair<std::string, std::string>> rows;
    std::string temp;
  } cases[] = {
      {"the CR LF example (46 and 44 bytes)",
       {{"n1", "Alpha beta.\r"}, {"n2", ""}, {"n3", "Gamma.\r"}},
       "\r\nn1       | Alpha beta.\r\r\nn3       | Gamma.\r\x1A"},
      {"no papers", {}, "\x1A"},
      {"no abstract that passes",
       {{"n1", " Leading blank"}, {"n2", "\r"}, {"n3", "\tTab"}, {"n4", "   "}, {"n5", ""}},
       "\x1A"},
      {"trailing blanks go, the blanks of nr stay",
       {{"n7", "Text.   "}, {"n8", "\xC3\xA9t\xC3\xA9"}},
       "\r\nn7       | Text.\r\nn8       | \xC3\xA9t\xC3\xA9\x1A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    MakePapers(c.rows);
    AlternateLines abstract_lines;
    ExportAbstracts(abstract_lines);
    EXPECT_EQ(ReadFile("temp.txt"), c.temp) << c.name << ": '" << Printable(ReadFile("temp.txt"));
    EXPECT_TRUE(FileExists("abstract.txt")) << c.name;
    EXPECT_EQ(ReadFile("abstract.txt"), c.temp.substr(std::min<size_t>(2, c.temp.size())))
        << c.name;
    EXPECT_FALSE(ConsoleOn()) << c.name;
    ASSERT_NE(CurrentTable(), nullptr) << c.name;
    EXPECT_TRUE(EOF_()) << c.name << ": ti stays open at its end";
    ResetWorkAreas();
  }
}

// Bytes of "temp.txt" in which byte 512 and the two before it are blanks
// (and byte 1024), so that a lost blank at a block boundary shows.
std::string TempBytes(size_t length, bool end_mark) {
  std::string bytes;
  for (size_t i = 0; i < length; ++i) {
    bytes += i % 7 == 6 ? ' ' : static_cast<char>('a' + i % 26);
  }
  for (size_t at : {509u, 510u, 511u, 1023u}) {
    if (at < length) bytes[at] = ' ';
  }
  if (end_mark && length > 0) bytes.back() = '\x1A';
  return bytes;
}

// Every byte of "temp.txt" from its third on reaches "abstract.txt", at
// every block boundary: the blank filling of a short block is never written.
TEST_F(AbstractExport, CopiesEveryByteAfterTheFirstTwo) {
  const struct {
    size_t length;
    bool end_mark;
  } cases[] = {{1, true},    {2, true},    {3, true},    {46, true},    {511, true},
               {512, true},  {513, true},  {514, true},  {1024, true},  {1025, true},
               {1536, true}, {2000, true}, {600, false}, {1024, false}, {300, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    ScratchDir dir;
    const std::string temp = TempBytes(c.length, c.end_mark);
    WriteFile("temp.txt", temp);
    WriteAbstractFile();
    const std::string abstract = ReadFile("abstract.txt");
    EXPECT_EQ(abstract.size(), c.length < 2 ? 0 : c.length - 2) << c.length << " bytes";
    EXPECT_EQ(abstract, temp.size() < 2 ? "" : temp.substr(2)) << c.length << " bytes";
  }
}

TEST_F(AbstractExport, WritesAnEmptyFileWithoutTempTxt) {
  ScratchDir dir;
  WriteFile("abstract.txt", "old content");
  WriteAbstractFile();
  EXPECT_TRUE(FileExists("abstract.txt"));
  EXPECT_EQ(ReadFile("abstract.txt"), "");
}

// An "abstract.txt" that cannot be created is an error with Quit and Retry;
// Retry creates it again.
TEST_F(AbstractExport, ReportsACreateError) {
  ScratchDir dir;
  WriteFile("temp.txt", "\r\nn1       | Text\x1A");
  ASSERT_EQ(mkdir("abstract.txt", 0700), 0);
  testing::ErrorRecorder recorder([](const Error&) {
    rmdir("abstract.txt");
    return Choice::kRetry;
  });
  const std::vector<Error>& errors = recorder.errors;
  WriteAbstractFile();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].Message(), "Error BASE/2013  Create error: abstract.txt");
  EXPECT_EQ(errors[0].os_code, DosError(EISDIR));
  EXPECT_TRUE(errors[0].can_retry);
  EXPECT_FALSE(errors[0].can_default);
  EXPECT_EQ(ReadFile("abstract.txt"), "n1       | Text\x1A");

  ASSERT_EQ(unlink("abstract.txt"), 0);
  ASSERT_EQ(mkdir("abstract.txt", 0700), 0);
  recorder.Answer(Choice::kQuit);
  EXPECT_THROW(WriteAbstractFile(), QuitRun);
}

// A write that fails (here: the file size limit, as on a full disk) is an
// error with Quit and Retry; Retry writes what is still unwritten.
TEST_F(AbstractExport, ReportsAWriteError) {
  ScratchDir dir;
  const std::string temp = TempBytes(1500, true);
  WriteFile("temp.txt", temp);
  struct sigaction ignore = {}, previous = {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &previous), 0);
  rlimit limit = {}, saved = {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  limit = saved;
  limit.rlim_cur = 700;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);

  testing::ErrorRecorder recorder([&](const Error&) {
    setrlimit(RLIMIT_FSIZE, &saved);
    return Choice::kRetry;
  });
  const std::vector<Error>& errors = recorder.errors;
  WriteAbstractFile();
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &previous, nullptr);

  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].Message(), "Error BASE/2016  Write error: abstract.txt");
  EXPECT_TRUE(errors[0].can_retry);
  EXPECT_FALSE(errors[0].can_default);
  EXPECT_EQ(ReadFile("abstract.txt"), temp.substr(2));
}

}  // namespace
}  // namespace refyears
