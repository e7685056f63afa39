// Every real export of the corpus runs end to end with piped keys, and every
// table the run leaves reads the same in refyears' own engine, in
// python3-dbfread and in Perl XBase; every index walks in Perl XBase in the
// order that the table rows give.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/support.h"
#include "support/table_dump.h"

namespace refyears {
namespace {

using testing::RunRefyears;
using testing::ScratchDir;
using testing::TableDump;

const std::vector<std::string> kTables = {"data", "ti",    "au",   "cs",     "kw",
                                          "cr",   "rpys2", "rpys", "median", "temp"};

struct IndexFile {
  std::string ntx;
  std::string table;
  std::string field;
  bool negated;
};

const std::vector<IndexFile> kIndexes = {{"rpy.ntx", "cr", "RPY", false},
                                         {"rpy2.ntx", "rpys2", "RPY", false},
                                         {"rpys.ntx", "median", "RPYS", true}};

struct Export {
  std::string file;  // "" when the corpus folder is absent
  std::string keys;  // piped to the year-range form
};

// The exports of the corpus in name order; every second one answers the form
// with an initial year, the others take the defaults.
std::vector<Export> CorpusExports() {
  std::vector<std::string> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(testing::CorpusDir(), error)) {
    if (entry.path().extension() == ".ris") files.push_back(entry.path().filename().string());
  }
  std::sort(files.begin(), files.end());
  std::vector<Export> exports;
  for (size_t i = 0; i < files.size(); ++i) {
    exports.push_back({files[i], i % 2 == 0 ? "" : "1950\r"});
  }
  if (exports.empty()) exports.push_back({"", ""});
  return exports;
}

std::string TestName(const ::testing::TestParamInfo<Export>& info) {
  std::string name = info.param.file.empty() ? "NoCorpus" : info.param.file;
  if (name.size() > 4 && name.ends_with(".ris")) name.resize(name.size() - 4);
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

// The output of a reader script: "== NAME" opens the section of NAME; lines
// beginning with "-- " are remarks of the script ("-- deleted N").
using Sections = std::map<std::string, std::vector<std::string>>;

Sections ParseSections(const std::string& output, std::map<std::string, std::string>* remarks) {
  Sections sections;
  std::vector<std::string>* current = nullptr;
  std::string current_name;
  std::istringstream in(output);
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with("== ")) {
      current_name = line.substr(3);
      current = &sections[current_name];
    } else if (line.starts_with("-- ")) {
      if (remarks != nullptr) (*remarks)[current_name] = line.substr(3);
    } else if (current != nullptr) {
      current->push_back(line);
    }
  }
  return sections;
}

// How a reader may differ from the engine in one value, as the readers are
// documented to: dbfread also strips trailing NUL bytes of a character field;
// Perl XBase ends a memo only at the pair 0x1A 0x1A, so a memo of 511 bytes
// modulo 512 runs on into the next one.
using Allowance = bool (*)(char type, const std::string& ours, const std::string& theirs);

bool DbfreadAllowance(char type, const std::string& ours, const std::string& theirs) {
  if (type != 'C') return false;
  std::string stripped = testing::UnescapeValue(ours);
  while (!stripped.empty() && (stripped.back() == ' ' || stripped.back() == '\0')) {
    stripped.pop_back();
  }
  return testing::EscapeValue(stripped) == theirs;
}

bool XbaseAllowance(char type, const std::string& ours, const std::string& theirs) {
  if (type != 'M') return false;
  return testing::UnescapeValue(ours).size() % 512 == 511 && theirs.starts_with(ours + "\\x1A");
}

// Compares a reader's rows with the engine's, value by value, and reports the
// first few differences with their row numbers.
void ExpectSameRows(const std::string& reader, const std::string& table, const TableDump& ours,
                    const std::vector<std::string>& theirs, Allowance allowance) {
  SCOPED_TRACE(reader + " on " + table);
  EXPECT_EQ(theirs.size(), ours.lines.size()) << "row count";
  int reported = 0;
  const size_t rows = std::min(theirs.size(), ours.lines.size());
  for (size_t row = 0; row < rows && reported < 5; ++row) {
    if (theirs[row] == ours.lines[row]) continue;
    const std::vector<std::string> a = testing::SplitDumpLine(ours.lines[row]);
    const std::vector<std::string> b = testing::SplitDumpLine(theirs[row]);
    bool same = a.size() == b.size() && a[0] == b[0];
    for (size_t v = 1; same && v < a.size(); ++v) {
      same = a[v] == b[v] || allowance(ours.field_types[v - 1], a[v], b[v]);
    }
    if (!same) {
      ADD_FAILURE() << "row " << row + 1 << "\n  refyears: " << ours.lines[row].substr(0, 600)
                    << "\n  " << reader << ": " << theirs[row].substr(0, 600);
      ++reported;
    }
  }
}

// The entries an index must list, "key record", in order: the rows sorted by
// their key with equal keys in record order.
std::vector<std::string> ExpectedWalk(const TableDump& table, const IndexFile& index) {
  const auto field =
      std::find(table.field_names.begin(), table.field_names.end(), index.field);
  if (field == table.field_names.end()) return {"no field " + index.field};
  const size_t column = static_cast<size_t>(field - table.field_names.begin()) + 1;
  std::vector<std::pair<int64_t, size_t>> entries;
  for (size_t row = 0; row < table.lines.size(); ++row) {
    const std::string value = testing::SplitDumpLine(table.lines[row])[column];
    const int64_t number = value.empty() ? 0 : std::stoll(value);
    entries.emplace_back(index.negated ? -number : number, row + 1);
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& x, const auto& y) { return x.first < y.first; });
  std::vector<std::string> lines;
  for (const auto& [key, record] : entries) {
    lines.push_back(std::to_string(key) + " " + std::to_string(record));
  }
  return lines;
}

class CorpusRun : public ::testing::TestWithParam<Export> {};

TEST_P(CorpusRun, EveryReaderSeesTheSameTablesAndIndexOrders) {
  const Export& source = GetParam();
  if (source.file.empty()) GTEST_SKIP() << "no corpus folder at " << testing::CorpusDir();

  ScratchDir dir;
  std::filesystem::copy_file(testing::CorpusDir() + "/" + source.file, dir.File("scopus.ris"));
  const auto run = RunRefyears(dir.path(), source.keys);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");

  std::map<std::string, TableDump> ours;
  std::string table_files;
  for (const std::string& table : kTables) {
    const std::string file = table + ".dbf";
    EXPECT_EQ(testing::CheckTableFrame(dir.File(file)), "");
    ours[file] = testing::DumpTable(dir.File(file));
    EXPECT_EQ(ours[file].deleted, 0u) << file;
    table_files += " " + file;
  }
  ASSERT_TRUE(testing::FileExists(dir.File("ti.dbt")));

  const std::string support = testing::SourceDir() + "/tests/support/";
  const auto python =
      testing::Shell("/usr/bin/python3 " + support + "dbfread_dump.py" + table_files, dir.path());
  ASSERT_EQ(python.exit_code, 0) << python.err;
  std::string index_arguments;
  for (const IndexFile& index : kIndexes) {
    index_arguments += " --index " + index.ntx + " " + index.table + ".dbf";
  }
  const auto perl =
      testing::Shell("perl " + support + "xbase_dump.pl" + table_files + index_arguments,
                     dir.path());
  ASSERT_EQ(perl.exit_code, 0) << perl.err;

  std::map<std::string, std::string> python_remarks;
  const Sections from_python = ParseSections(python.out, &python_remarks);
  const Sections from_perl = ParseSections(perl.out, nullptr);
  for (const std::string& table : kTables) {
    const std::string file = table + ".dbf";
    ASSERT_TRUE(from_python.contains(file)) << file;
    ASSERT_TRUE(from_perl.contains(file)) << file;
    EXPECT_EQ(python_remarks[file], "deleted 0") << file;
    ExpectSameRows("dbfread", file, ours[file], from_python.at(file), DbfreadAllowance);
    ExpectSameRows("XBase", file, ours[file], from_perl.at(file), XbaseAllowance);
  }
  for (const IndexFile& index : kIndexes) {
    SCOPED_TRACE(index.ntx);
    ASSERT_TRUE(from_perl.contains(index.ntx));
    const std::vector<std::string> expected = ExpectedWalk(ours[index.table + ".dbf"], index);
    const std::vector<std::string>& walked = from_perl.at(index.ntx);
    EXPECT_EQ(walked.size(), expected.size());
    const auto [first_expected, first_walked] =
        std::mismatch(expected.begin(), expected.end(), walked.begin(), walked.end());
    if (first_expected != expected.end() || first_walked != walked.end()) {
      ADD_FAILURE() << "the walk differs at entry " << (first_expected - expected.begin()) + 1
                    << ": expected '"
                    << (first_expected != expected.end() ? *first_expected : "(end)")
                    << "', XBase gave '"
                    << (first_walked != walked.end() ? *first_walked : "(end)") << "'";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusRun, ::testing::ValuesIn(CorpusExports()), TestName);

}  // namespace
}  // namespace refyears
