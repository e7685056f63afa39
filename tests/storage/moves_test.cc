// Moves over the rows, the controlling index, and the transfers between
// tables: what the stages rely on at the ends of a table and under an index.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "storage/layouts.h"
#include "storage/table.h"
#include "storage/workareas.h"
#include "support/support.h"

namespace refyears {
namespace {

using testing::ReadFile;
using testing::ScratchDir;

class MovesTest : public ::testing::Test {
 protected:
  void TearDown() override { ResetWorkAreas(); }

  // rpys2 in area 1 with the given (rpy, rpys) rows.
  void Rpys2(const std::vector<std::pair<int, int>>& rows) {
    DBSELECTAREA(1);
    DefineTable("rpys2", Rpys2Layout(), StructureStart::kRecreate);
    for (auto [year, count] : rows) {
      DBAPPEND();
      FieldPut("rpy", year);
      FieldPut("rpys", count);
    }
  }

  // The record numbers from the first row of the controlling order to the end.
  std::vector<int64_t> Walk() {
    std::vector<int64_t> order;
    for (DBGOTOP(); !EOF_(); DBSKIP(1)) order.push_back(RECNO());
    return order;
  }

  ScratchDir dir_;
};

TEST_F(MovesTest, AnEmptyTableStandsAtItsEnd) {
  DBSELECTAREA(1);
  DefineTable("cr", CrLayout(), StructureStart::kRecreate);
  DBGOTOP();
  EXPECT_TRUE(EOF_());
  EXPECT_EQ(RECNO(), 1);
  EXPECT_EQ(FieldNumber("rpy"), Number(0));
  EXPECT_EQ(FieldText("nr"), std::string(9, ' '));
  DBSKIP(1);
  EXPECT_TRUE(EOF_());
  DBSKIP(-1);
  EXPECT_TRUE(EOF_());
}

TEST_F(MovesTest, SkipsStopAtBothEnds) {
  Rpys2({{1, 0}, {2, 0}, {3, 0}});
  struct Case {
    const char* what;
    int64_t start;  // 0: the end
    int64_t skip;
    int64_t recno;  // 4: the end
  } cases[] = {
      {"forward from the last row", 3, 1, 4},
      {"back from the end", 0, -1, 3},
      {"back before the first", 1, -1, 1},
      {"far forward", 1, 10, 4},
      {"far back", 3, -10, 1},
      {"forward from the end", 0, 1, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DBGOTO(c.start);
    DBSKIP(c.skip);
    EXPECT_EQ(RECNO(), c.recno);
    EXPECT_EQ(EOF_(), c.recno == 4);
  }
  DBGOTO(5);
  EXPECT_TRUE(EOF_());
  DBGOTO(0);
  EXPECT_TRUE(EOF_());
}

TEST_F(MovesTest, ANegatedKeyOrdersByDescendingCountWithTiesInRecordOrder) {
  DBSELECTAREA(1);
  DefineTable("rpys2", Rpys2Layout(), StructureStart::kRecreate);
  DefineTable("median", MedianExtra(), StructureStart::kKeep);
  for (int count : {5, 3, 5, 1}) {
    DBAPPEND();
    FieldPut("rpys", count);
  }
  DBCREATEINDEX("rpys", "-rpys");
  EXPECT_EQ(RECNO(), 1);  // the first row of the new order
  EXPECT_EQ(Walk(), (std::vector<int64_t>{1, 3, 2, 4}));
  DBSKIP(-1);  // from the end: the last row of the order
  EXPECT_EQ(RECNO(), 4);
  DBCLOSEALL();
  EXPECT_EQ(ReadFile("rpys.ntx").size(), 2048u);
}

TEST_F(MovesTest, ARowAppendedUnderTheIndexEntersItWhenLeft) {
  Rpys2({{1900, 0}, {1903, 0}});
  DBCREATEINDEX("rpy2", "rpy");
  DBAPPEND();
  FieldPut("rpy", 1901);
  DBSKIP(1);
  EXPECT_EQ(FieldNumber("rpy"), Number(1903));
  EXPECT_EQ(RECNO(), 2);
  EXPECT_EQ(Walk(), (std::vector<int64_t>{1, 3, 2}));
}

TEST_F(MovesTest, ARowWhoseKeyChangedMovesOnFromItsNewPlace) {
  Rpys2({{1900, 0}, {1910, 0}, {1920, 0}, {1930, 0}});
  DBCREATEINDEX("rpy2", "rpy");
  DBGOTO(1);
  FieldPut("rpy", 1915);  // its entry still stands under 1900
  DBSKIP(1);
  EXPECT_EQ(FieldNumber("rpy"), Number(1920));
  DBGOTO(4);
  FieldPut("rpy", 1999);  // beyond every entry
  DBSKIP(1);
  EXPECT_TRUE(EOF_());
}

TEST_F(MovesTest, LocateFindsTheFirstMatchInOrderOrStandsAtTheEnd) {
  Rpys2({{2003, 1}, {1998, 2}, {2001, 2}});
  DBCREATEINDEX("rpy2", "rpy");
  DBLOCATE([] { return FieldNumber("rpys") == Number(2); });
  EXPECT_EQ(RECNO(), 2);  // 1998 comes first in year order
  DBLOCATE([] { return FieldNumber("rpys") == Number(9); });
  EXPECT_TRUE(EOF_());
}

TEST_F(MovesTest, CopyFollowsTheControllingOrderAndKeepsMarks) {
  Rpys2({{2003, 1}, {1998, 2}, {2001, 3}});
  DBGOTO(3);
  DBDELETE();
  DBCREATEINDEX("rpy2", "rpy");
  DBCOPY("rpys");
  EXPECT_TRUE(EOF_());
  DBUSEAREA("rpys");
  std::vector<int64_t> years;
  std::vector<bool> marks;
  for (DBGOTOP(); !EOF_(); DBSKIP(1)) {
    years.push_back(FieldNumber("rpy").whole());
    marks.push_back(CurrentTable()->Deleted());
  }
  EXPECT_EQ(years, (std::vector<int64_t>{1998, 2001, 2003}));
  EXPECT_EQ(marks, (std::vector<bool>{false, true, false}));
}

TEST_F(MovesTest, AppendFromATableFileGoesByFieldNameAndIgnoresAnIndexBesideIt) {
  Rpys2({{2003, 1}, {1998, 2}, {2001, 3}});
  DBCREATEINDEX("rpys", "-rpys");  // a stale rpys.ntx beside rpys.dbf
  DBCOPY("rpys");
  DBCLOSEALL();
  ASSERT_TRUE(testing::FileExists("rpys.ntx"));

  DBSELECTAREA(1);
  DefineTable("rpys2", Rpys2Layout(), StructureStart::kRecreate);
  DefineTable("median", MedianExtra(), StructureStart::kKeep);
  DBAPP("rpys");
  ASSERT_EQ(LASTREC(), 3);
  std::vector<int64_t> years;
  for (DBGOTOP(); !EOF_(); DBSKIP(1)) {
    years.push_back(FieldNumber("rpy").whole());
    const Table* table = CurrentTable();
    EXPECT_EQ(table->Raw(table->FieldIndex("median")), std::string(9, ' '));
    EXPECT_EQ(table->Raw(table->FieldIndex("quantile")), std::string(7, ' '));
  }
  // The copy was made in descending-count order; the append keeps its record order.
  EXPECT_EQ(years, (std::vector<int64_t>{2001, 1998, 2003}));
}

TEST_F(MovesTest, TheIndexFollowsManyRowsAppendedUnderIt) {
  // Rows appended in an order that splits and shares index pages.
  Rpys2({});
  DBCREATEINDEX("rpy2", "rpy");
  std::vector<int> years;
  for (int i = 0; i < 3000; ++i) years.push_back((i * 7919) % 5000);
  for (int year : years) {
    DBAPPEND();
    FieldPut("rpy", year);
  }
  std::vector<int64_t> walked;
  for (DBGOTOP(); !EOF_(); DBSKIP(1)) walked.push_back(FieldNumber("rpy").whole());
  std::vector<int64_t> expected(years.begin(), years.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(walked, expected);
}

}  // namespace
}  // namespace refyears
