// Bad input and failing writes through the whole program: any bytes as the
// export end with exit code 0 and tables that every reader opens; a write that
// fails ends the run with the error naming the file and exit code 1, never
// with a short table and exit code 0.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "support/reader_check.h"
#include "support/support.h"
#include "support/table_dump.h"

namespace refyears {
namespace {

using testing::ReadFile;
using testing::RunRefyears;
using testing::ScratchDir;
using testing::WriteFile;

std::string Sample() { return ReadFile(testing::SourceDir() + "/examples/scopus.ris"); }

std::string RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 random(seed);
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

// Tag lines, reference lines, phrases and control bytes in random order, with
// random bytes in between: the shapes the parser reacts to, broken everywhere.
std::string TagSoup(size_t pieces, uint32_t seed) {
  static const std::string_view kPieces[] = {"TY  - JOUR\n",
                                             "TI  - A title\n",
                                             "AU  - Kiss, A.\n",
                                             "AD  - Dept, Univ, City, Land\n",
                                             "KW  - word\n",
                                             "AB  - An abstract.\n",
                                             "PY  - 2001///\n",
                                             "N1  - References: ",
                                             "Smith, J., (1998) T; \n",
                                             "(0000) x (1999)\n",
                                             "Cited By (since 1996):99999\n",
                                             "Export Date:",
                                             "Correspondence Address:",
                                             "|||",
                                             "\r",
                                             "\n",
                                             "\r\n",
                                             "\x1A",
                                             "\xFF",
                                             "\xFE",
                                             "\xEF\xBB\xBF",
                                             {"\0", 1},
                                             "ER  - \n",
                                             "(",
                                             ")",
                                             "-",
                                             "  "};
  std::mt19937 random(seed);
  std::string bytes;
  for (size_t i = 0; i < pieces; ++i) {
    if (random() % 4 == 0) {
      bytes += RandomBytes(random() % 40, static_cast<uint32_t>(random()));
    } else {
      bytes += kPieces[random() % std::size(kPieces)];
    }
  }
  return bytes;
}

std::string Replace(std::string s, char from, char to) {
  std::replace(s.begin(), s.end(), from, to);
  return s;
}

std::string Utf16(const std::string& ascii) {
  std::string out = "\xFF\xFE";
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

std::string Repeat(const std::string& s, size_t times) {
  std::string out;
  out.reserve(s.size() * times);
  for (size_t i = 0; i < times; ++i) out += s;
  return out;
}

// ---------------------------------------------------------------------------
// The frame check the tests below rely on tells a sound table from one cut
// short, one with a stray byte and one whose header claims other rows.

TEST(TableFrame, TellsASoundTableFromABrokenOne) {
  ScratchDir dir;
  WriteFile(dir.File("scopus.ris"), Sample());
  ASSERT_EQ(RunRefyears(dir.path()).exit_code, 0);
  const std::string sound = ReadFile(dir.File("cr.dbf"));
  ASSERT_EQ(testing::CheckTableFrame(dir.File("cr.dbf")), "");
  std::string more_rows = sound;
  more_rows[4] = static_cast<char>(more_rows[4] + 1);
  const std::string broken[] = {sound.substr(0, sound.size() - 1), sound + "\x1A",
                                sound.substr(0, sound.size() - 1) + " ", more_rows};
  for (const std::string& bytes : broken) {
    WriteFile(dir.File("broken.dbf"), bytes);
    EXPECT_NE(testing::CheckTableFrame(dir.File("broken.dbf")), "") << bytes.size();
  }
}

// ---------------------------------------------------------------------------
// Any bytes as the export: the run ends normally and leaves sound tables.

struct BadExport {
  const char* name;
  std::string (*bytes)();
};

const BadExport kBadExports[] = {
    {"BinaryGarbage", [] { return RandomBytes(1 << 20, 1); }},
    {"TagSoup", [] { return TagSoup(40000, 2); }},
    // Every blank a NUL byte: the tags still stand in the first six bytes,
    // and every value carries NUL bytes into the tables.
    {"NulBytesForBlanks", [] { return Replace(Sample(), ' ', '\0'); }},
    {"Utf16Export", [] { return Utf16(Sample()); }},
    {"OnlyLineEnds", [] { return Repeat("\n\r\n\r\n\n\r", 4000); }},
    {"OnlyEndOfFileMarks", [] { return std::string(5000, '\x1A'); }},
    {"OnlyByteOrderMarks", [] { return Repeat("\xFF\xFE\xEF\xBB\xBF", 3000); }},
    {"TagsWithoutValues",
     [] { return Repeat("TY  - \nTI  - \nAU  - \nAD  - \nN1  - References:\n", 2000); }},
    // A reference list running to the end of the export, with years that
    // reach both ends of the year range and a start year of 0.
    {"YearsFromZeroToTheLast",
     [] {
       return std::string(
           "TY  - JOUR\nTI  - x\nN1  - References: A, (1) x\nB, (9999) y\nC, (-5) z");
     }},
};

void PrintTo(const BadExport& e, std::ostream* os) { *os << e.name; }

class AnyExport : public ::testing::TestWithParam<BadExport> {};

TEST_P(AnyExport, EndsWithExitCodeZeroAndSoundTables) {
  ScratchDir dir;
  WriteFile(dir.File("scopus.ris"), GetParam().bytes());
  const auto run = RunRefyears(dir.path());
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_TRUE(run.err.starts_with("refyears: ")) << run.err;  // the summary, no error
  EXPECT_EQ(run.err.find("Error"), std::string::npos) << run.err;
  testing::ExpectReadersAgree(dir.path());
}

INSTANTIATE_TEST_SUITE_P(BadInput, AnyExport, ::testing::ValuesIn(kBadExports),
                         [](const auto& info) { return std::string(info.param.name); });

// A line of 50 MB without any line end is taken whole: the abstract keeps all
// of it, and the staging table holds it in pieces.
TEST(BadInput, AFiftyMegabyteLineWithoutALineEnd) {
  ScratchDir dir;
  const size_t length = 50'000'000;
  WriteFile(dir.File("scopus.ris"),
            "TY  - JOUR\nTI  - x\nAB  - " + Repeat("abcdefghij", length / 10));
  const auto run = RunRefyears(dir.path());
  ASSERT_EQ(run.exit_code, 0) << run.err;
  struct stat st;
  ASSERT_EQ(stat(dir.File("abstract.txt").c_str(), &st), 0);
  // "n1", seven blanks, "| ", the line, 0x1A.
  EXPECT_EQ(static_cast<size_t>(st.st_size), 9 + 2 + length + 1);
  const testing::TableDump ti = testing::DumpTable(dir.File("ti.dbf"));
  ASSERT_EQ(ti.lines.size(), 1u);
  EXPECT_EQ(testing::SplitDumpLine(ti.lines[0])[12].size(), length) << "abs";
  // dbfread would take hours over the memo of 50 MB: ti is only opened.
  testing::ExpectReadersAgree(dir.path(), {"ti"});
}

// 100,000 papers without references: every paper gets its row, and the
// analysis runs on an empty cr.
TEST(BadInput, AHundredThousandPapersWithoutReferences) {
  ScratchDir dir;
  std::string ris;
  for (int i = 1; i <= 100'000; ++i) {
    ris += "TY  - JOUR\nTI  - Paper " + std::to_string(i) + "\nPY  - 2020\nER  - \n\n";
  }
  WriteFile(dir.File("scopus.ris"), ris);
  const auto run = RunRefyears(dir.path());
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const testing::TableDump ti = testing::DumpTable(dir.File("ti.dbf"));
  ASSERT_EQ(ti.lines.size(), 100'000u);
  EXPECT_TRUE(ti.lines.back().starts_with(" |n100000|JOUR|Paper 100000|")) << ti.lines.back();
  EXPECT_EQ(testing::DumpTable(dir.File("cr.dbf")).lines.size(), 0u);
  // The staging table (half a gigabyte) is only opened and counted.
  testing::ExpectReadersAgree(dir.path(), {"data"});
}

// A line cut into tens of thousands of pieces, each holding a phrase of the
// dispatch table, so that every piece is dispatched on its own: the run must
// stay linear in the length of the line (joining each piece with all the
// pieces after it took about 25 s for 10 MB, and minutes for this 20 MB).
TEST(BadInput, ALongLineOfPhrasesIsReadInLinearTime) {
  ScratchDir dir;
  WriteFile(dir.File("scopus.ris"),
            "TY  - JOUR\nTI  - x\nN1  - " + Repeat("Export Date: 1 May; ", 1'000'000));
  const auto run = testing::Shell("timeout 60 " + testing::Binary() + " < /dev/null", dir.path());
  ASSERT_NE(run.exit_code, 124) << "still running after 60 s";
  ASSERT_EQ(run.exit_code, 0) << run.err;
  testing::ExpectReadersAgree(dir.path(), {"data", "ti"});
}

// ---------------------------------------------------------------------------
// Inputs kept from fuzzing (tests/fuzz/cases): each once made the run fail.

std::vector<std::string> FuzzCases() {
  std::vector<std::string> cases;
  std::error_code error;
  for (const auto& entry :
       std::filesystem::directory_iterator(testing::SourceDir() + "/tests/fuzz/cases", error)) {
    if (entry.is_regular_file() && entry.path().extension() != ".md") {
      cases.push_back(entry.path().filename().string());
    }
  }
  std::sort(cases.begin(), cases.end());
  return cases;
}

class FuzzCase : public ::testing::TestWithParam<std::string> {};

TEST_P(FuzzCase, EndsWithExitCodeZeroAndSoundTables) {
  ScratchDir dir;
  std::filesystem::copy_file(testing::SourceDir() + "/tests/fuzz/cases/" + GetParam(),
                             dir.File("scopus.ris"));
  const auto run = RunRefyears(dir.path());
  ASSERT_EQ(run.exit_code, 0) << run.err;
  testing::ExpectReadersAgree(dir.path());
}

INSTANTIATE_TEST_SUITE_P(Fuzz, FuzzCase, ::testing::ValuesIn(FuzzCases()), [](const auto& info) {
  std::string name = info.param;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
});
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FuzzCase);

// ---------------------------------------------------------------------------
// A write that fails: the file-size limit of the process stands for a disk
// that fills up. Each case's export and limit make the limit hit one file
// first: the files written before it stay below the limit.

std::string LongAbstracts() {
  // 2,000 abstract lines of 895 bytes in one paper: each replaces the memo
  // before, and each memo takes two blocks (1,024 bytes) where its staging
  // record takes 1,006, so ti.dbt outgrows data.dbf.
  std::string ris = "TY  - JOUR\nTI  - A paper\n";
  char number[16];
  for (int i = 0; i < 2000; ++i) {
    std::string line = "AB  - ";
    for (int k = 0; k < 127; ++k) {
      std::snprintf(number, sizeof number, "%06d ", i);
      line += number;
    }
    ris += line + "\n";
  }
  return ris + "ER  - \n";
}

std::string WidestYears() {
  // Cited years 1 and 9999: 10,000 years in rpys2 and median from a tiny cr.
  return "TY  - JOUR\nTI  - A paper\nN1  - References: Old, A., (1) Tablet\n"
         "New, B., (9999) Far future\nER  - \n";
}

struct FullDisk {
  const char* name;
  std::string (*ris)();
  std::string keys;  // for the year-range form
  uint64_t limit;
  std::string file;                  // the file the limit hits
  std::string message;               // as the error handling writes it
  std::vector<std::string> earlier;  // files written before it, which must fit
};

const FullDisk kFullDisks[] = {
    {"CleanedExport",
     Sample,
     "",
     4096,
     "scopus.txt",
     "Error BASE/2016  Write error: scopus.txt",
     {}},
    {"StagingTable",
     Sample,
     "",
     20000,
     "data.dbf",
     "Error DBFNTX/1011  Write error: data.dbf",
     {"scopus.txt", "temp.dbf"}},
    {"MemoFile",
     LongAbstracts,
     "",
     2'030'000,
     "ti.dbt",
     "Error DBFNTX/1011  Write error: ti.dbt",
     {"scopus.txt", "data.dbf", "ti.dbf"}},
    {"YearIndex",
     WidestYears,
     "",
     155'000,
     "rpy2.ntx",
     "Error DBFNTX/1011  Write error: rpy2.ntx",
     {"data.dbf", "cr.dbf", "rpy.ntx", "rpys2.dbf"}},
    // The last year 9999 keeps all 10,000 years in median.
    {"ResultTable",
     WidestYears,
     "\r9999",
     200'000,
     "median.dbf",
     "Error DBFNTX/1011  Write error: median.dbf",
     {"rpys2.dbf", "rpy2.ntx", "rpys.dbf"}},
};

void PrintTo(const FullDisk& c, std::ostream* os) { *os << c.file; }

class WriteFailure : public ::testing::TestWithParam<FullDisk> {};

TEST_P(WriteFailure, EndsTheRunWithTheFileNamedAndExitCodeOne) {
  const FullDisk& c = GetParam();
  // Without a limit, the export makes the target outgrow the limit and keeps
  // the files written before it below.
  ScratchDir free_disk;
  WriteFile(free_disk.File("scopus.ris"), c.ris());
  ASSERT_EQ(RunRefyears(free_disk.path(), c.keys).exit_code, 0);
  ASSERT_GT(std::filesystem::file_size(free_disk.File(c.file)), c.limit);
  for (const std::string& earlier : c.earlier) {
    ASSERT_LT(std::filesystem::file_size(free_disk.File(earlier)), c.limit) << earlier;
  }

  ScratchDir dir;
  WriteFile(dir.File("scopus.ris"), c.ris());
  const auto run = testing::Run(
      {"prlimit", "--fsize=" + std::to_string(c.limit), testing::Binary()}, dir.path(), c.keys);
  ASSERT_EQ(run.exit_code, 1) << run.err;
  EXPECT_TRUE(run.err.starts_with("\r\n" + c.message + " (DOS Error 112)\r\nCalled from "))
      << testing::Printable(run.err);
  // Every table but the one that failed is closed with a sound frame.
  for (const std::string& table : testing::RunTables()) {
    const std::string file = table + ".dbf";
    if (file == c.file || !testing::FileExists(dir.File(file))) continue;
    EXPECT_EQ(testing::CheckTableFrame(dir.File(file)), "");
  }
}

INSTANTIATE_TEST_SUITE_P(BadInput, WriteFailure, ::testing::ValuesIn(kFullDisks),
                         [](const auto& info) { return std::string(info.param.name); });

// cr.dbf cannot outgrow data.dbf (each reference is a staging record of 1,006
// bytes first), so a file-size limit never reaches it; a device that is
// always full does.
TEST(BadInput, AReferenceTableOnAFullDevice) {
  ScratchDir dir;
  WriteFile(dir.File("scopus.ris"), Sample());
  ASSERT_EQ(symlink("/dev/full", dir.File("cr.dbf").c_str()), 0);
  const auto run = RunRefyears(dir.path());
  ASSERT_EQ(run.exit_code, 1) << run.err;
  EXPECT_TRUE(run.err.starts_with("\r\nError DBFNTX/1011  Write error: cr.dbf (DOS Error "))
      << testing::Printable(run.err);
  for (const char* table : {"data.dbf", "ti.dbf", "au.dbf", "cs.dbf", "kw.dbf"}) {
    EXPECT_EQ(testing::CheckTableFrame(dir.File(table)), "");
  }
  // Gone before the folder is cleared, which would change the modes of what
  // the link points at.
  unlink(dir.File("cr.dbf").c_str());
}

}  // namespace
}  // namespace refyears
