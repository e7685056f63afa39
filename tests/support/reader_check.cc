/*
 * Compares what the engine reads from a run's tables with what two outside readers print for the
 * same files. Each table first has its frame checked, then is dumped or only counted by the
 * engine; the reader scripts run once over the whole list, and their output is cut into sections
 * by file name. Rows are compared value by value, with an allowance for each reader's known
 * differences. Index walks are compared with an order computed from the dumped rows, so an index
 * is checked only when its table was dumped.
 */
#include "support/reader_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/support.h"
#include "support/table_dump.h"

namespace refyears::testing {
namespace {

struct IndexFile {
  std::string ntx;
  std::string table;
  std::string field;
  bool negated;  // the key is the field's value with its sign reversed
};

// With the sign reversed, an ascending walk of rpys.ntx meets the largest RPYS first: values 3 and
// 8 become the keys -3 and -8, and -8 sorts first.
const std::vector<IndexFile> kIndexes = {{"rpy.ntx", "cr", "RPY", false},
                                         {"rpy2.ntx", "rpys2", "RPY", false},
                                         {"rpys.ntx", "median", "RPYS", true}};

// The output of a reader script: "== NAME" opens the section of NAME; a line
// "-- text" is a remark of the script on that section ("-- deleted N").
struct Sections {
  std::map<std::string, std::vector<std::string>> lines;
  std::map<std::string, std::string> remarks;
};

Sections ParseSections(const std::string& output) {
  Sections sections;
  // Points into the map below. It stays valid as sections are added, since std::map does not move
  // its elements.
  std::vector<std::string>* current = nullptr;
  std::string name;
  std::istringstream in(output);
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with("== ")) {
      name = line.substr(3);
      // Creates the section even if no line follows, so an empty table still counts as listed by
      // the reader.
      current = &sections.lines[name];
    } else if (line.starts_with("-- ")) {
      // One remark is kept for each section; a later one replaces it.
      sections.remarks[name] = line.substr(3);
    } else if (current != nullptr) {
      // Lines before the first "== " header belong to no section and are dropped.
      current->push_back(line);
    }
  }
  return sections;
}

// dbfread strips trailing NUL bytes from a character field as well as blanks.
bool DbfreadAllows(char type, const std::string& ours, const std::string& theirs) {
  if (type != 'C') return false;
  // Unescaped first, because a NUL byte stands in the dump as the four characters \x00 and could
  // not be stripped there. Ours "AB\x00" then matches theirs "AB".
  std::string stripped = UnescapeValue(ours);
  while (!stripped.empty() && (stripped.back() == ' ' || stripped.back() == '\0')) {
    stripped.pop_back();
  }
  return EscapeValue(stripped) == theirs;
}

// Perl XBase ends a memo at the pair 0x1A 0x1A, which it looks for within one
// 512-byte block at a time: it misses the pair of a memo of 511 bytes modulo
// 512, which straddles a block boundary, and runs on into the next memo.
bool XbaseAllows(char type, const std::string& ours, const std::string& theirs) {
  // A memo of 511 bytes fills positions 0 to 510, so its end pair falls on 511 and 512, in two
  // blocks. The reader's value must then be ours followed by the first 0x1A, in its escaped form;
  // what comes after is not compared.
  return type == 'M' && UnescapeValue(ours).size() % 512 == 511 &&
         theirs.starts_with(ours + "\\x1A");
}

using Allowance = bool (*)(char type, const std::string& ours, const std::string& theirs);

// Compares a reader's rows with the engine's, value by value; reports the
// first few differences with their row numbers.
void ExpectSameRows(const std::string& reader, const std::string& table, const TableDump& ours,
                    const std::vector<std::string>& theirs, Allowance allows) {
  SCOPED_TRACE(reader + " on " + table);
  EXPECT_EQ(theirs.size(), ours.lines.size()) << "row count";
  int reported = 0;
  const size_t rows = std::min(theirs.size(), ours.lines.size());
  // Stops after five differing rows, so a table that is wrong throughout does not flood the log.
  for (size_t row = 0; row < rows && reported < 5; ++row) {
    if (theirs[row] == ours.lines[row]) continue;
    const std::vector<std::string> a = SplitDumpLine(ours.lines[row]);
    const std::vector<std::string> b = SplitDumpLine(theirs[row]);
    // Part 0 is the deletion mark, which must match exactly. The values follow it, hence one part
    // more than there are fields, and field_types[v - 1] for part v.
    bool same = a.size() == b.size() && a.size() == ours.field_types.size() + 1 && a[0] == b[0];
    for (size_t v = 1; same && v < a.size(); ++v) {
      same = a[v] == b[v] || allows(ours.field_types[v - 1], a[v], b[v]);
    }
    if (!same) {
      ADD_FAILURE() << "row " << row + 1 << "\n  refyears: " << ours.lines[row].substr(0, 600)
                    << "\n  " << reader << ": " << theirs[row].substr(0, 600);
      ++reported;
    }
  }
}

// The entries an index must list, "key record", in order: the rows sorted by
// key, equal keys in record order.
std::vector<std::string> ExpectedWalk(const TableDump& table, const IndexFile& index) {
  const auto field = std::find(table.field_names.begin(), table.field_names.end(), index.field);
  if (field == table.field_names.end()) return {"no field " + index.field};
  // Plus one, because column 0 of a dump line is the deletion mark.
  const size_t column = static_cast<size_t>(field - table.field_names.begin()) + 1;
  std::vector<std::pair<int64_t, size_t>> entries;
  for (size_t row = 0; row < table.lines.size(); ++row) {
    const std::string value = SplitDumpLine(table.lines[row])[column];
    // A blank numeric field is dumped as an empty string and is expected under key 0.
    const int64_t number = value.empty() ? 0 : std::stoll(value);
    entries.emplace_back(index.negated ? -number : number, row + 1);
  }
  // Stable, so that equal keys keep record order. Rows with the values 5, 3, 5 give "3 2", "5 1",
  // "5 3".
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& x, const auto& y) { return x.first < y.first; });
  std::vector<std::string> lines;
  for (const auto& [key, record] : entries) {
    lines.push_back(std::to_string(key) + " " + std::to_string(record));
  }
  return lines;
}

void ExpectWalk(const std::string& ntx, const std::vector<std::string>& expected,
                const std::vector<std::string>& walked) {
  SCOPED_TRACE(ntx);
  EXPECT_EQ(walked.size(), expected.size()) << "entries";
  // Takes both end iterators, so lists of different length are handled: the shorter one stops at
  // its end, which is printed as "(end)".
  const auto [e, w] = std::mismatch(expected.begin(), expected.end(), walked.begin(), walked.end());
  if (e != expected.end() || w != walked.end()) {
    ADD_FAILURE() << "the walk differs at entry " << (e - expected.begin()) + 1 << ": expected '"
                  << (e != expected.end() ? *e : "(end)") << "', XBase gave '"
                  << (w != walked.end() ? *w : "(end)") << "'";
  }
}

}  // namespace

const std::vector<std::string>& RunTables() {
  static const std::vector<std::string> tables = {"data", "ti",    "au",   "cs",     "kw",
                                                  "cr",   "rpys2", "rpys", "median", "temp"};
  return tables;
}

void ExpectReadersAgree(const std::string& dir, const std::set<std::string>& count_only) {
  std::map<std::string, TableDump> ours;
  std::map<std::string, uint32_t> counted;
  std::string arguments;
  for (const std::string& table : RunTables()) {
    const std::string file = table + ".dbf";
    const std::string frame = CheckTableFrame(dir + "/" + file);
    EXPECT_EQ(frame, "");
    // A table with a broken frame has already failed above. It goes neither to the engine nor to
    // the readers, and its index is left out too.
    if (!frame.empty()) continue;
    if (count_only.contains(table)) {
      counted[file] = CountRows(dir + "/" + file);
      arguments += " --count " + file;
      continue;
    }
    ours[file] = DumpTable(dir + "/" + file);
    EXPECT_EQ(ours[file].deleted, 0u) << file << ": rows marked for deletion";
    arguments += " " + file;
  }
  EXPECT_TRUE(FileExists(dir + "/ti.dbt"));
  std::string index_arguments;
  for (const IndexFile& index : kIndexes) {
    // The expected walk is made from dumped rows, so tables that are only counted have no index
    // check.
    if (ours.contains(index.table + ".dbf")) {
      index_arguments += " --index " + index.ntx + " " + index.table + ".dbf";
    }
  }

  const std::string scripts = SourceDir() + "/tests/support/";
  const ProcessResult python =
      Shell("/usr/bin/python3 " + scripts + "dbfread_dump.py" + arguments, dir);
  // ASSERT returns from this function, so the output of a failed script is never parsed.
  ASSERT_EQ(python.exit_code, 0) << "dbfread: " << python.err;
  const ProcessResult perl =
      Shell("perl " + scripts + "xbase_dump.pl" + arguments + index_arguments, dir);
  ASSERT_EQ(perl.exit_code, 0) << "XBase: " << perl.err;

  const Sections from_python = ParseSections(python.out);
  const Sections from_perl = ParseSections(perl.out);
  // A missing remark becomes "(none)", which shows up as a plain mismatch instead of an exception.
  auto remark = [](const Sections& sections, const std::string& file) {
    const auto found = sections.remarks.find(file);
    return found == sections.remarks.end() ? std::string("(none)") : found->second;
  };
  for (const auto& [file, rows] : counted) {
    EXPECT_EQ(remark(from_python, file), "rows " + std::to_string(rows)) << "dbfread on " << file;
    EXPECT_EQ(remark(from_perl, file), "rows " + std::to_string(rows)) << "XBase on " << file;
  }
  for (const auto& [file, dump] : ours) {
    ASSERT_TRUE(from_python.lines.contains(file)) << "dbfread did not list " << file;
    ASSERT_TRUE(from_perl.lines.contains(file)) << "XBase did not list " << file;
    EXPECT_EQ(remark(from_python, file), "deleted 0") << file;
    ExpectSameRows("dbfread", file, dump, from_python.lines.at(file), DbfreadAllows);
    ExpectSameRows("XBase", file, dump, from_perl.lines.at(file), XbaseAllows);
  }
  for (const IndexFile& index : kIndexes) {
    const std::string table = index.table + ".dbf";
    // The same condition as when the arguments were built: no walk was asked for without a dumped
    // table.
    if (!ours.contains(table)) continue;
    ASSERT_TRUE(from_perl.lines.contains(index.ntx)) << "XBase did not walk " << index.ntx;
    ExpectWalk(index.ntx, ExpectedWalk(ours.at(table), index), from_perl.lines.at(index.ntx));
  }
}

}  // namespace refyears::testing
