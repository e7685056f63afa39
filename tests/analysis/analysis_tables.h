// Fixtures of the analysis tests: small `cr` tables and year series built
// through the engine, and a reader of the index files the analysis leaves that
// does not go through the engine (walked by Perl XBase); the tables are read
// from their bytes with support/table_reader.h.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/number.h"
#include "storage/layouts.h"
#include "storage/workareas.h"
#include "support/support.h"
#include "support/table_reader.h"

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
