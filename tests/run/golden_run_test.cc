// The golden run: the program runs on fixed exports with fixed keys, and a
// readable dump of every file it leaves is compared with the dump checked in
// under tests/run/golden/. Any byte a run writes that changes shows up here,
// as a line of the dump and in the file's checksum.
//
// The dump of a run holds its exit code and both output streams, then one
// section per file of the folder, in name order: its length and FNV-1a
// checksum (a table's header date masked), and
//   - a table (.dbf): its frame check, the fields (name, type, width,
//     decimals) and every row with its memo texts, as DumpTable writes them;
//   - an index (.ntx): its header values and the entries of an in-order walk;
//   - a memo file (.dbt): only length and checksum (its texts are in the rows);
//   - any other file: its lines, split after each LF, escaped.
//
// To regenerate the expected dumps after an intended change of the output:
//   REFYEARS_GOLDEN_UPDATE=1 ctest -R GoldenRun
// (or run run_tests with that variable set), then review the diff of
// tests/run/golden/*.dump before committing it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "support/ntx_file_view.h"
#include "support/support.h"
#include "support/table_dump.h"
#include "support/table_reader.h"

namespace refyears {
namespace {

using testing::EscapeValue;
using testing::ReadFile;
using testing::ScratchDir;

struct GoldenCase {
  const char* name;         // the expected dump is golden/<name>.dump
  const char* export_path;  // relative to the repository
  const char* keys;         // standard input of the run
};

// The initial year is typed; the "\r" after its fourth digit is Enter in the
// last field, which keeps the current year there. The streams of the dump
// show that year as <this year>, so that the dumps hold in any year.
const GoldenCase kCases[] = {
    {"sample", "examples/scopus.ris", "1950\r2000"},
    {"crlf", "tests/run/golden/crlf.ris", "1900\r2020"},
    {"long_lines", "tests/run/golden/long_lines.ris", "1920\r2024"},
};

std::string Hex64(uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

uint64_t Fnv1a(const std::string& bytes) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  return hash;
}

bool EndsWith(const std::string& name, const std::string& suffix) {
  return name.size() >= suffix.size() &&
         name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string DumpTableFile(const std::string& name, std::string bytes) {
  std::string out;
  // The date of the last update (bytes 1 to 3) is the only byte that changes between runs.
  if (bytes.size() >= 4) bytes.replace(1, 3, 3, '\0');
  out += "bytes " + std::to_string(bytes.size()) + " fnv1a " + Hex64(Fnv1a(bytes)) + "\n";
  const std::string frame = testing::CheckTableFrame(name);
  out += "frame " + (frame.empty() ? std::string("ok") : EscapeValue(frame)) + "\n";
  const testing::DbfFile file = testing::ReadDbf(name);
  out += "version " + std::to_string(file.version) + " rows " + std::to_string(file.count) +
         " header " + std::to_string(file.header_length) + " record " +
         std::to_string(file.record_length) + "\n";
  for (const testing::DbfField& field : file.fields) {
    out += "field " + EscapeValue(field.name) + " " + field.type + " " +
           std::to_string(field.length_byte) + " " + std::to_string(field.decimals_byte) + "\n";
  }
  const testing::TableDump table = testing::DumpTable(name);
  for (const std::string& line : table.lines) out += "row " + line + "\n";
  return out;
}

std::string DumpIndexFile(const std::string& bytes) {
  std::string out =
      "bytes " + std::to_string(bytes.size()) + " fnv1a " + Hex64(Fnv1a(bytes)) + "\n";
  const NtxFileView file = ParseNtx(bytes);
  int height = 0;
  const std::vector<NtxEntryView> entries = WalkNtx(file, &height);
  out += "version " + std::to_string(file.version) + " root " + std::to_string(file.root) +
         " key " + std::to_string(file.key_size) + "." + std::to_string(file.decimals) + " items " +
         std::to_string(file.max_items) + " pages " + std::to_string(file.pages.size()) +
         " height " + std::to_string(height) + " expression " + EscapeValue(file.expression) + "\n";
  for (const NtxEntryView& entry : entries) {
    out += "entry " + EscapeValue(entry.key) + " " + std::to_string(entry.recno) + "\n";
  }
  return out;
}

std::string DumpTextFile(const std::string& bytes) {
  std::string out =
      "bytes " + std::to_string(bytes.size()) + " fnv1a " + Hex64(Fnv1a(bytes)) + "\n";
  size_t at = 0;
  while (at < bytes.size()) {
    size_t end = bytes.find('\n', at);
    end = end == std::string::npos ? bytes.size() : end + 1;
    out += "line " + EscapeValue(std::string_view(bytes).substr(at, end - at)) + "\n";
    at = end;
  }
  return out;
}

// The streams with the current year, the form's default last year, masked.
std::string WithoutThisYear(std::string text) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const std::string year = std::to_string(local.tm_year + 1900);
  for (size_t at = text.find(year); at != std::string::npos; at = text.find(year, at)) {
    text.replace(at, year.size(), "<this year>");
  }
  return text;
}

// Runs the case in the scratch folder (the working directory) and dumps it.
std::string DumpRun(const GoldenCase& c, const ScratchDir& dir) {
  testing::WriteFile(dir.File("scopus.ris"), ReadFile(testing::SourceDir() + "/" + c.export_path));
  const testing::ProcessResult run = testing::RunRefyears(dir.path(), c.keys);
  std::string out = "exit " + std::to_string(run.exit_code) + "\n";
  out += "stdout " + EscapeValue(WithoutThisYear(run.out)) + "\n";
  out += "stderr " + EscapeValue(WithoutThisYear(run.err)) + "\n";

  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const std::string bytes = ReadFile(dir.File(name));
    out += "== " + name + "\n";
    if (EndsWith(name, ".dbf")) {
      out += DumpTableFile(name, bytes);
    } else if (EndsWith(name, ".ntx")) {
      out += DumpIndexFile(bytes);
    } else if (EndsWith(name, ".dbt")) {
      out += "bytes " + std::to_string(bytes.size()) + " fnv1a " + Hex64(Fnv1a(bytes)) + "\n";
    } else {
      out += DumpTextFile(bytes);
    }
  }
  return out;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

class GoldenRun : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenRun, LeavesTheFilesOfTheCheckedInDump) {
  const GoldenCase& c = GetParam();
  ScratchDir dir;
  const std::string dump = DumpRun(c, dir);
  const std::string expected_path = testing::SourceDir() + "/tests/run/golden/" + c.name + ".dump";
  const char* update = std::getenv("REFYEARS_GOLDEN_UPDATE");
  if (update != nullptr && std::string(update) == "1") {
    testing::WriteFile(expected_path, dump);
    GTEST_SKIP() << "wrote " << expected_path;
  }
  const std::string expected = ReadFile(expected_path);
  ASSERT_FALSE(expected.empty()) << expected_path
                                 << " is missing; REFYEARS_GOLDEN_UPDATE=1 "
                                    "writes it";
  if (dump == expected) return;
  // The first line that differs, for a readable failure.
  const std::vector<std::string> got = Lines(dump);
  const std::vector<std::string> want = Lines(expected);
  size_t i = 0;
  while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
  ADD_FAILURE() << c.name << ": the dump differs from " << expected_path << " at line " << i + 1
                << "\n  expected: " << (i < want.size() ? want[i] : "(end)")
                << "\n  actual:   " << (i < got.size() ? got[i] : "(end)");
}

INSTANTIATE_TEST_SUITE_P(Exports, GoldenRun, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<GoldenCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace refyears
