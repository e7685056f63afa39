// The export normaliser: the bytes of "scopus.txt" for each kind of line end,
// byte-order marks and long lines; a block-by-block reference on random
// exports; and the failures of the two files, with Retry and Quit.
#include "import/normaliser.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/error.h"
#include "support/error_recorder.h"
#include "support/file_size_limit.h"
#include "support/support.h"

namespace refyears {
namespace {

using testing::FileExists;
using testing::Printable;
using testing::ReadFile;
using testing::RunRefyears;
using testing::ScratchDir;
using testing::Shell;
using testing::WriteFile;

const std::string CR = "\r";
const std::string LF = "\n";
const std::string CRLF = "\r\n";

std::string Repeat(char c, size_t n) { return std::string(n, c); }

// Runs the normaliser on `ris` in a fresh folder and returns "scopus.txt".
std::string Normalise(const std::string& ris) {
  ScratchDir dir;
  WriteFile("scopus.ris", ris);
  NormaliseExport();
  return ReadFile("scopus.txt");
}

// The block algorithm written out as directly as it reads, one 100-byte block
// of std::string at a time.
std::string NaiveNormalise(const std::string& ris) {
  auto replace_all = [](std::string s, const std::string& from, const std::string& to) {
    std::string result;
    size_t at = 0;
    for (size_t found; (found = s.find(from, at)) != std::string::npos; at = found + from.size()) {
      result += s.substr(at, found - at) + to;
    }
    return result + s.substr(at);
  };
  std::string out;
  int n = 1;
  for (size_t start = 0;; start += 100) {
    std::string buffer(100, ' ');
    const size_t v1 = start < ris.size() ? std::min<size_t>(100, ris.size() - start) : 0;
    buffer.replace(0, v1, ris, start, v1);
    buffer = replace_all(buffer, "\xFF", "");
    buffer = replace_all(buffer, "\xFE", "");
    if (buffer.size() >= 100 && buffer[99] == '\r') buffer = buffer.substr(0, 99);
    buffer = replace_all(buffer, CR, CRLF);
    buffer = replace_all(buffer, LF, CRLF);
    if (buffer.find('\n') != std::string::npos) {
      n = 1;
    } else if (n == 9) {
      buffer += "|||" + CRLF + std::string(6, ' ');
      n = 1;
    } else {
      ++n;
    }
    if (v1 < 100) {
      const size_t last = buffer.find_last_not_of(' ');
      out += last == std::string::npos ? "" : buffer.substr(0, last + 1);
      return out;
    }
    out += buffer;
  }
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  for (size_t found; (found = text.find(CRLF, at)) != std::string::npos; at = found + 2) {
    lines.push_back(text.substr(at, found - at));
  }
  if (at < text.size()) lines.push_back(text.substr(at));
  return lines;
}

// Every line end becomes CR LF; 0xFF and 0xFE go; a CR in the 100th place of
// a block is dropped; a line is cut after nine line-free blocks.
TEST(NormaliseExport, GivesTheBytesOfTheBlockAlgorithm) {
  const std::string letters2494 = Repeat('q', 2494);
  const struct {
    const char* name;
    std::string ris;
    std::string txt;
  } cases[] = {
      {"LF line ends", "TY  - JOUR" + LF + "TI  - A title" + LF,
       "TY  - JOUR" + CRLF + "TI  - A title" + CRLF},
      {"CR LF line ends", "TY  - JOUR" + CRLF + "TI  - A title" + CRLF,
       "TY  - JOUR" + CR + CRLF + CRLF + "TI  - A title" + CR + CRLF + CRLF},
      {"CR line ends", "TY  - JOUR" + CR + "TI  - A title" + CR,
       "TY  - JOUR" + CR + CRLF + "TI  - A title" + CR + CRLF},
      {"CR LF whose CR is byte 100", Repeat('A', 99) + CRLF + Repeat('B', 10) + CRLF,
       Repeat('A', 99) + CRLF + Repeat('B', 10) + CR + CRLF + CRLF},
      {"lone CR that is byte 100", Repeat('A', 99) + CR + Repeat('B', 10) + CR,
       Repeat('A', 99) + Repeat('B', 10) + CR + CRLF},
      {"UTF-8 byte-order mark stays", "\xEF\xBB\xBFTY  - JOUR" + LF + "ER  - " + LF,
       "\xEF\xBB\xBFTY  - JOUR" + CRLF + "ER  - " + CRLF},
      {"UTF-16 byte-order mark goes, zero bytes stay", std::string("\xFF\xFET\0Y\0", 6),
       std::string("T\0Y\0", 4)},
      {"no line end at the end", "TY  - JOUR" + LF + "ER  - ", "TY  - JOUR" + CRLF + "ER  -"},
      {"empty export", "", ""},
      {"exactly 100 bytes, no line break", Repeat('x', 100), Repeat('x', 100)},
      {"900 bytes: the empty last read is the ninth line-free block",
       "TY  - X" + LF + Repeat('y', 892),
       "TY  - X" + CRLF + Repeat('y', 892) + Repeat(' ', 100) + "|||" + CRLF},
      {"1000 bytes: the marker follows a full block and keeps its blanks",
       "TY  - X" + LF + Repeat('y', 992),
       "TY  - X" + CRLF + Repeat('y', 992) + "|||" + CRLF + Repeat(' ', 6)},
      {"100 LF bytes", Repeat('\n', 100),
       [] {
         std::string s;
         for (int i = 0; i < 100; ++i) s += CRLF;
         return s;
       }()},
      {"0xFF shortens the block, so its 100th-byte CR stays",
       Repeat('a', 49) + "\xFF" + Repeat('a', 49) + CR + "b", Repeat('a', 98) + CR + CRLF + "b"},
      {"0xFE shortens the block, so its 100th-byte CR stays",
       Repeat('a', 98) + "\xFE" + CR + LF + "b", Repeat('a', 98) + CR + CRLF + CRLF + "b"},
      {"0xFF and 0xFE anywhere are removed",
       "a\xFF\xFE"
       "b\xFE\xFF"
       "c\xFE",
       "abc"},
      {"a 988-byte line whose LF is byte 1000 is not cut",
       "TY  - JOUR" + LF + Repeat('m', 988) + LF + "ER  - " + LF,
       "TY  - JOUR" + CRLF + Repeat('m', 988) + CRLF + "ER  - " + CRLF},
      {"a 989-byte line whose LF is byte 1001 is cut, leaving 6 blanks alone",
       "TY  - JOUR" + LF + Repeat('m', 989) + LF + "ER  - " + LF,
       "TY  - JOUR" + CRLF + Repeat('m', 989) + "|||" + CRLF + Repeat(' ', 6) + CRLF + "ER  - " +
           CRLF},
      {"the 2,500-character line", "TY  - JOUR" + LF + "AB  - " + letters2494 + LF + "ER  - " + LF,
       "TY  - JOUR" + CRLF + "AB  - " + letters2494.substr(0, 983) + "|||" + CRLF + Repeat(' ', 6) +
           letters2494.substr(983, 900) + "|||" + CRLF + Repeat(' ', 6) + letters2494.substr(1883) +
           CRLF + "ER  - " + CRLF},
      {"the longest first piece: a line break as the first byte of a block",
       Repeat('k', 100) + LF + Repeat('z', 999) + LF,
       Repeat('k', 100) + CRLF + Repeat('z', 999) + "|||" + CRLF + Repeat(' ', 6) + CRLF},
      {"blanks at the end of a full last block are written", "TY  - X" + LF + Repeat(' ', 92),
       "TY  - X" + CRLF + Repeat(' ', 92)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string txt = Normalise(c.ris);
    EXPECT_EQ(Printable(txt), Printable(c.txt));
    EXPECT_EQ(Printable(NaiveNormalise(c.ris)), Printable(c.txt)) << "the reference disagrees";
  }
}

// The long line is cut into pieces of the lengths the staging load can hold.
TEST(NormaliseExport, CutsALongLineIntoPiecesThatFitAStagingRecord) {
  const std::string ris = "TY  - JOUR" + LF + "AB  - " + Repeat('q', 2494) + LF + "ER  - " + LF;
  const std::vector<std::string> lines = SplitLines(Normalise(ris));
  std::vector<size_t> lengths;
  for (const std::string& line : lines) lengths.push_back(line.size());
  EXPECT_EQ(lengths, (std::vector<size_t>{10, 992, 909, 617, 6}));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[1].substr(0, 6), "AB  - ");
  EXPECT_EQ(lines[1].substr(989), "|||");
  EXPECT_EQ(lines[2].substr(0, 6), Repeat(' ', 6));
  EXPECT_EQ(lines[2].substr(906), "|||");
  EXPECT_EQ(lines[3], Repeat(' ', 6) + Repeat('q', 611));
}

// A random export of `size` bytes: letters, blanks, line ends of every kind,
// 0xFF and 0xFE, and long runs without a line break.
std::string RandomExport(std::mt19937& random, size_t size) {
  std::string ris;
  ris.reserve(size + 5000);
  const std::string pieces[] = {CR, LF, CRLF, "\xFF", "\xFE", "\xFF\xFE", " ", "      "};
  std::uniform_int_distribution<int> kind(0, 9);
  std::uniform_int_distribution<int> letter('A', 'z');
  std::uniform_int_distribution<int> run(1, 4000);
  while (ris.size() < size) {
    const int k = kind(random);
    if (k < 8) {
      ris += pieces[random() % 8];
      if (k == 0) ris += std::string(random() % 120, 'x');
    } else {
      const size_t length = k == 8 ? random() % 150 : static_cast<size_t>(run(random));
      for (size_t i = 0; i < length; ++i) ris += static_cast<char>(letter(random));
    }
  }
  ris.resize(size);
  return ris;
}

// The streaming normaliser agrees with the block-by-block reference, also on
// exports whose ends fall on and around the boundaries of its buffers.
TEST(NormaliseExport, AgreesWithTheBlockByBlockReference) {
  std::mt19937 random(20240611);
  std::vector<size_t> sizes;
  for (int i = 0; i < 150; ++i) sizes.push_back(random() % 3000);
  for (long delta : {-100, -99, -1, 0, 1, 100}) {
    sizes.push_back(static_cast<size_t>(static_cast<long>(kNormaliseReadBytes) + delta));
  }
  for (long delta : {-1, 0, 57}) {
    sizes.push_back(static_cast<size_t>(static_cast<long>(2 * kNormaliseReadBytes) + delta));
  }
  // Every byte value at every place of a block and of an eight-byte word.
  std::string every_byte;
  for (int run = 0; run < 17; ++run) {
    for (int b = 0; b < 256; ++b) every_byte += std::string(run, 'x') + static_cast<char>(b);
  }
  EXPECT_TRUE(Normalise(every_byte) == NaiveNormalise(every_byte)) << "every byte value";

  for (size_t size : sizes) {
    SCOPED_TRACE("export of " + std::to_string(size) + " bytes");
    const std::string ris = RandomExport(random, size);
    const std::string txt = Normalise(ris);
    const std::string expected = NaiveNormalise(ris);
    ASSERT_EQ(txt.size(), expected.size());
    if (txt != expected) {
      size_t at = 0;
      while (txt[at] == expected[at]) ++at;
      FAIL() << "first difference at byte " << at;
    }
  }
}

// Whatever the line ends, no line of the cleaned export is longer than 1002
// bytes, and a piece that begins with 6 blanks holds at most 909.
TEST(NormaliseExport, NoLineIsLongerThanAStagingRecordHolds) {
  std::mt19937 random(7);
  for (int i = 0; i < 20; ++i) {
    for (const std::string& line : SplitLines(Normalise(RandomExport(random, 60000)))) {
      ASSERT_LE(line.size(), 1002u);
    }
  }
}

TEST(NormaliseExport, AMissingExportGivesAnEmptyFileInPlaceOfAStaleOne) {
  ScratchDir dir;
  WriteFile("scopus.txt", "TY  - STALE" + CRLF);
  {
    testing::ErrorRecorder recorder;
    NormaliseExport();
    EXPECT_TRUE(recorder.errors.empty());
  }
  ASSERT_TRUE(FileExists("scopus.txt"));
  EXPECT_EQ(ReadFile("scopus.txt"), "");
}

// The failures of the two files: the error names the file, permits Retry and
// not Default, and Quit ends the normalisation.
class NormaliseFailure : public ::testing::Test {
 protected:
  void SetUp() override {
    recorder_.Answer([this](const Error& e) {
      return on_error_ && on_error_(e) ? Choice::kRetry : Choice::kQuit;
    });
  }

  // Runs the normaliser and returns the message of the error that ended it,
  // or "" when it ended normally.
  std::string RunToQuit() {
    try {
      NormaliseExport();
    } catch (const QuitRun& quit) {
      EXPECT_FALSE(raised_.empty());
      return raised_.empty() ? "" : raised_.back().Message();
    }
    return "";
  }

  ScratchDir dir_;
  testing::ErrorRecorder recorder_;
  std::vector<Error>& raised_ = recorder_.errors;
  std::function<bool(const Error&)> on_error_;  // true: the cause is mended, Retry
};

TEST_F(NormaliseFailure, AnExportThatCannotBeOpenedIsAnOpenError) {
  ASSERT_EQ(symlink("scopus.ris", "scopus.ris"), 0);  // opening it loops
  WriteFile("scopus.txt", "stale");
  EXPECT_EQ(RunToQuit(), "Error BASE/2009  Open error: scopus.ris");
  ASSERT_EQ(raised_.size(), 1u);
  EXPECT_EQ(raised_[0].os_code, 3);
  EXPECT_TRUE(raised_[0].can_retry);
  EXPECT_FALSE(raised_[0].can_default);
}

TEST_F(NormaliseFailure, AnExportThatCannotBeReadIsAReadError) {
  ASSERT_EQ(mkdir("scopus.ris", 0755), 0);
  EXPECT_EQ(RunToQuit(), "Error BASE/2011  Read error: scopus.ris");
  ASSERT_EQ(raised_.size(), 1u);
  EXPECT_EQ(raised_[0].os_code, 5);
  EXPECT_TRUE(raised_[0].can_retry);
  EXPECT_FALSE(raised_[0].can_default);
}

TEST_F(NormaliseFailure, ACleanedExportThatCannotBeCreatedIsACreateError) {
  WriteFile("scopus.ris", "TY  - JOUR" + LF);
  ASSERT_EQ(mkdir("scopus.txt", 0755), 0);
  EXPECT_EQ(RunToQuit(), "Error BASE/2013  Create error: scopus.txt");
  ASSERT_EQ(raised_.size(), 1u);
  EXPECT_EQ(raised_[0].os_code, 5);
  EXPECT_TRUE(raised_[0].can_retry);
  EXPECT_FALSE(raised_[0].can_default);
}

TEST_F(NormaliseFailure, AFailedWriteIsAWriteError) {
  WriteFile("scopus.ris", Repeat('w', 3 * kNormaliseReadBytes));
  std::string message;
  {
    testing::FileSizeLimit limit(4096);
    message = RunToQuit();
  }
  EXPECT_EQ(message, "Error BASE/2016  Write error: scopus.txt");
  ASSERT_EQ(raised_.size(), 1u);
  EXPECT_EQ(raised_[0].os_code, 112);
  EXPECT_TRUE(raised_[0].can_retry);
}

// Retry repeats the failed step once its cause is gone.
TEST_F(NormaliseFailure, RetryRepeatsTheOpeningAndTheCreation) {
  ASSERT_EQ(symlink("scopus.ris", "scopus.ris"), 0);
  ASSERT_EQ(mkdir("scopus.txt", 0755), 0);
  on_error_ = [](const Error& e) {
    if (e.filename == "scopus.ris") {
      unlink("scopus.ris");
      WriteFile("scopus.ris", "TY  - JOUR" + LF);
    } else {
      rmdir("scopus.txt");
    }
    return true;
  };
  EXPECT_EQ(RunToQuit(), "");
  ASSERT_EQ(raised_.size(), 2u);
  EXPECT_EQ(raised_[0].Message(), "Error BASE/2009  Open error: scopus.ris");
  EXPECT_EQ(raised_[1].Message(), "Error BASE/2013  Create error: scopus.txt");
  EXPECT_EQ(ReadFile("scopus.txt"), "TY  - JOUR" + CRLF);
}

TEST_F(NormaliseFailure, RetryRepeatsTheWriteOnceThereIsRoom) {
  const std::string ris = Repeat('w', 2 * kNormaliseReadBytes + 50);
  WriteFile("scopus.ris", ris);
  std::string message;
  {
    testing::FileSizeLimit limit(4096);
    on_error_ = [&](const Error&) {
      limit.Lift();  // room again
      return true;
    };
    message = RunToQuit();
  }
  EXPECT_EQ(message, "");
  ASSERT_EQ(raised_.size(), 1u);
  EXPECT_EQ(raised_[0].Message(), "Error BASE/2016  Write error: scopus.txt");
  const std::string txt = ReadFile("scopus.txt");
  EXPECT_EQ(txt.size(), NaiveNormalise(ris).size());
  EXPECT_TRUE(txt == NaiveNormalise(ris)) << "bytes lost or repeated around the failed write";
}

// An export that changes while it is read (here: grown while the write of the
// cleaned export waits for room) ends with its own error; Retry reads the new
// export from its start, Quit ends the run.
TEST_F(NormaliseFailure, AnExportChangedWhileItIsReadIsNotTakenForEither) {
  const std::string before = Repeat('w', 2 * kNormaliseReadBytes + 50);
  const std::string after = before + "TY  - JOUR" + LF + "ER  - " + LF;
  for (const bool retry : {false, true}) {
    SCOPED_TRACE(retry ? "Retry" : "Quit");
    raised_.clear();
    WriteFile("scopus.ris", before);
    std::string message;
    {
      testing::FileSizeLimit limit(4096);
      on_error_ = [&](const Error& e) {
        if (e.subcode == subcode::kFileWrite) {
          limit.Lift();
          WriteFile("scopus.ris", after);  // rewritten in place, in the middle of the read
          return true;
        }
        return retry;
      };
      message = RunToQuit();
    }
    ASSERT_EQ(raised_.size(), 2u);
    EXPECT_EQ(raised_[1].Message(), "Error BASE/2021  Changed while it was read: scopus.ris");
    EXPECT_TRUE(raised_[1].can_retry);
    EXPECT_FALSE(raised_[1].can_default);
    EXPECT_EQ(message, retry ? "" : raised_[1].Message());
    if (retry) {
      EXPECT_TRUE(ReadFile("scopus.txt") == NaiveNormalise(after));
    }
  }
}

// Through the whole program: the failure ends the run with exit code 1 and
// its message on standard error (the end of input chooses Quit), before any
// table is made from a stale cleaned export.
TEST(NormaliseExportRun, AFailureEndsTheRunWithItsMessage) {
  if (!FileExists(testing::Binary())) GTEST_SKIP() << "the program is not built";
  const struct {
    const char* name;
    std::function<void()> prepare;
    std::string message;
  } cases[] = {
      {"an export that cannot be opened",
       [] {
         ASSERT_EQ(symlink("scopus.ris", "scopus.ris"), 0);
         WriteFile("scopus.txt", "TY  - STALE" + CRLF);  // left by an earlier run
       },
       "Error BASE/2009  Open error: scopus.ris (DOS Error 3)"},
      {"an export that cannot be read",
       [] {
         ASSERT_EQ(mkdir("scopus.ris", 0755), 0);
         WriteFile("scopus.txt", "TY  - STALE" + CRLF);
       },
       "Error BASE/2011  Read error: scopus.ris (DOS Error 5)"},
      {"a cleaned export that cannot be replaced",
       [] {
         WriteFile("scopus.ris", "TY  - JOUR" + LF + "ER  - " + LF);
         ASSERT_EQ(mkdir("scopus.txt", 0755), 0);
       },
       "Error BASE/2013  Create error: scopus.txt (DOS Error 5)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    c.prepare();
    const auto run = RunRefyears(dir.path());
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find(CRLF + c.message + CRLF + "Called from "), std::string::npos)
        << Printable(run.err);
    EXPECT_FALSE(FileExists("data.dbf"));
  }
}

// An export that grows while the run reads it (another program still
// writing it) ends the run with its error on standard error and exit code 1.
TEST(NormaliseExportRun, AnExportThatGrowsWhileItIsReadEndsTheRun) {
  if (!FileExists(testing::Binary())) GTEST_SKIP() << "the program is not built";
  ScratchDir dir;
  WriteFile("scopus.ris", Repeat('w', 40 * kNormaliseReadBytes));
  std::atomic<bool> running = true;
  std::thread writer([&] {
    std::ofstream out("scopus.ris", std::ios::binary | std::ios::app);
    while (running) {
      out << "TY  - JOUR" << LF << std::flush;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  const auto run = RunRefyears(dir.path());
  running = false;
  writer.join();
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find(CRLF + "Error BASE/2021  Changed while it was read: scopus.ris" + CRLF +
                         "Called from FREAD(0)"),
            std::string::npos)
      << Printable(run.err);
  EXPECT_FALSE(FileExists("data.dbf"));
}

TEST(NormaliseExportRun, AFullDiskEndsTheRunWithAWriteError) {
  if (!FileExists(testing::Binary())) GTEST_SKIP() << "the program is not built";
  ScratchDir dir;
  WriteFile("scopus.ris", Repeat('w', 2 * kNormaliseReadBytes));
  // A file-size limit of 100 blocks of 512 bytes stands in for a full disk.
  const auto run =
      Shell("ulimit -f 100 && exec '" + testing::Binary() + "' </dev/null", dir.path());
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find("Error BASE/2016  Write error: scopus.txt (DOS Error 112)"),
            std::string::npos)
      << Printable(run.err);
}

}  // namespace
}  // namespace refyears
