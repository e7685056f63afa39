// Fixtures of the analysis tests: small `cr` tables and year series built
// through the engine, and readers of the files the analysis leaves that do not
// go through the engine (the table bytes read directly, the index files walked
// by Perl XBase).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "storage/layouts.h"
#include "base/number.h"
#include "storage/workareas.h"
#include "support/support.h"

namespace refyears::testing {

// `cr` with one row per entry of `years`, in that record order; 0 leaves `rpy`
// blank, as for a reference without a year.
inline void MakeCr(const std::vector<int>& years) {
  DBSELECTAREA(1);
  DefineTable("cr", CrLayout(), StructureStart::kRecreate);
  int n = 0;
  for (int year : years) {
    DBAPPEND();
    FieldPut("nr", "n" + std::to_string(++n));
    if (year != 0) FieldPut("rpy", Number(year));
  }
  DBCLOSEALL();
}

// "rpys.dbf" holding the series that starts at `first_year` with `counts`, and
// the empty `median` defined beside it, as the year counts leave them.
inline void MakeSeries(int first_year, const std::vector<int64_t>& counts) {
  DBSELECTAREA(2);
  DefineTable("rpys", Rpys2Layout(), StructureStart::kRecreate);
  int year = first_year;
  for (int64_t count : counts) {
    DBAPPEND();
    FieldPut("rpy", Number(year++));
    FieldPut("rpys", Number(count));
  }
  DefineTable("median", MedianExtra(), StructureStart::kKeep);
  DBCLOSEALL();
}

// A table file read from its bytes: the field names and, per record, the
// stored text of every field.
struct DbfFile {
  int header_length = 0;
  int record_length = 0;
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> rows;

  int Field(const std::string& name) const {
    for (size_t i = 0; i < names.size(); ++i) {
      if (names[i] == name) return static_cast<int>(i);
    }
    ADD_FAILURE() << "no field " << name;
    return 0;
  }
  // The stored text of `name` in every row, in record order.
  std::vector<std::string> Column(const std::string& name) const {
    const int f = Field(name);
    std::vector<std::string> column;
    for (const auto& row : rows) column.push_back(row[static_cast<size_t>(f)]);
    return column;
  }
  // The same, read as whole numbers (blank as 0).
  std::vector<int64_t> Numbers(const std::string& name) const {
    std::vector<int64_t> numbers;
    for (const std::string& text : Column(name)) numbers.push_back(std::atoll(text.c_str()));
    return numbers;
  }
};

inline DbfFile ReadDbf(const std::string& path) {
  const std::string bytes = ReadFile(path);
  DbfFile file;
  if (bytes.size() < 32) {
    ADD_FAILURE() << path << " is " << bytes.size() << " bytes long";
    return file;
  }
  auto u16 = [&](size_t at) {
    return static_cast<int>(static_cast<unsigned char>(bytes[at]) |
                            static_cast<unsigned char>(bytes[at + 1]) << 8);
  };
  auto u32 = [&](size_t at) {
    return static_cast<size_t>(u16(at)) | static_cast<size_t>(u16(at + 2)) << 16;
  };
  const size_t count = u32(4);
  file.header_length = u16(8);
  file.record_length = u16(10);
  std::vector<int> widths;
  for (size_t at = 32; at + 32 <= static_cast<size_t>(file.header_length) && bytes[at] != 0x0D;
       at += 32) {
    file.names.push_back(std::string(bytes.c_str() + at));
    const int width = static_cast<unsigned char>(bytes[at + 16]);
    widths.push_back(
        bytes[at + 11] == 'C' ? width + 256 * static_cast<unsigned char>(bytes[at + 17]) : width);
  }
  EXPECT_EQ(bytes.size(), file.header_length + count * file.record_length + 1) << path;
  for (size_t r = 0; r < count; ++r) {
    size_t at = file.header_length + r * file.record_length + 1;
    if (at + file.record_length - 1 > bytes.size()) break;
    std::vector<std::string> row;
    for (int width : widths) {
      row.push_back(bytes.substr(at, static_cast<size_t>(width)));
      at += static_cast<size_t>(width);
    }
    file.rows.push_back(std::move(row));
  }
  return file;
}

// The entries of an index file in index order, as Perl XBase walks them:
// (key, record number).
inline std::vector<std::pair<int64_t, int64_t>> WalkIndex(const ScratchDir& dir,
                                                          const std::string& ntx) {
  const ProcessResult result = Shell("index_dump --type=num " + ntx + " x", dir.path());
  EXPECT_EQ(result.exit_code, 0) << ntx << ": " << result.err;
  std::vector<std::pair<int64_t, int64_t>> entries;
  std::istringstream lines(result.out);
  double key = 0;
  int64_t recno = 0;
  while (lines >> key >> recno) entries.emplace_back(static_cast<int64_t>(key), recno);
  return entries;
}

// The numeric text of `value` right-aligned in `width` ("  87.50" for 87.5 in 7.2).
inline std::string Stored(double value, int width, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%*.*f", width, decimals, value);
  return text;
}

}  // namespace refyears::testing
