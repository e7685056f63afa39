// The table engine: the bytes of the table and memo files, the storage rules
// of the fields, appends, marks and packing, and the exclusive opening.
#include "storage/table.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "storage/coding.h"
#include "storage/layouts.h"
#include "storage/workareas.h"
#include "support/error_recorder.h"
#include "support/lock_holder.h"
#include "support/support.h"

namespace refyears {
namespace {

using testing::ErrorRecorder;
using testing::ReadFile;
using testing::ScratchDir;

// Work areas outlive a single test, so TearDown resets them. GoogleTest calls it before the
// fixture is destroyed, so the areas are reset while dir_ still exists.
class TableTest : public ::testing::Test {
 protected:
  void TearDown() override { ResetWorkAreas(); }
  ScratchDir dir_;
};

// Cuts one record out of the raw file. recno counts from 1 and the result starts with the deletion
// mark, a blank for a live row. With header 162 and length 18, record 4 starts at 162 + 3 * 18 =
// 216.
std::string Record(const std::string& file, int header, int length, int recno) {
  return ReadFile(file).substr(header + (recno - 1) * length, length);
}

// --- The bytes of the files -------------------------------------------------

TEST_F(TableTest, DataTableHasTheWideFieldInTwoBytes) {
  DBSELECTAREA(1);
  DefineTable("data", DataLayout(), StructureStart::kRecreate);
  DBAPPEND();
  FieldPut("pointer", "TI  - ");
  FieldPut("field", std::string(999, 'x'));
  DBAPPEND();
  FieldPut("pointer", "AB");
  FieldPut("field", "hello");
  DBCLOSEALL();

  const std::string bytes = ReadFile("data.dbf");
  // The header is 32 bytes, plus 32 for each of two fields, plus 2 closing bytes: 98. A record is
  // the mark, 6 and 999 characters: 1006. One end byte follows the last record.
  ASSERT_EQ(bytes.size(), 98u + 2 * 1006 + 1);
  EXPECT_EQ(bytes[0], 0x03);
  EXPECT_EQ(GetU32(bytes.data() + 4), 2u);
  EXPECT_EQ(GetU16(bytes.data() + 8), 98);
  EXPECT_EQ(GetU16(bytes.data() + 10), 1006);
  EXPECT_EQ(bytes.substr(32, 11), std::string("POINTER\0\0\0\0", 11));
  EXPECT_EQ(bytes.substr(64, 11), std::string("FIELD\0\0\0\0\0\0", 11));
  EXPECT_EQ(bytes[64 + 11], 'C');
  // A width above 255 spills into the next byte, which holds the decimals of a numeric field: 0xE7
  // + 3 * 256 = 231 + 768 = 999.
  EXPECT_EQ(static_cast<uint8_t>(bytes[64 + 16]), 0xE7);
  EXPECT_EQ(static_cast<uint8_t>(bytes[64 + 17]), 0x03);
  EXPECT_EQ(bytes.substr(96, 2), std::string("\x0D\x00", 2));
  EXPECT_EQ(bytes.substr(98 + 1006, 12), " AB    hello");
  EXPECT_EQ(bytes.back(), 0x1A);

  // Reopening makes the width come from the file, so this checks that the two bytes are joined
  // again on reading.
  DBUSEAREA("data");
  const Table* table = CurrentTable();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->fields()[1].width, 999);
  EXPECT_EQ(FieldText("field"), std::string(999, 'x'));
}

TEST_F(TableTest, PaperTableHasAMemoFile) {
  DBSELECTAREA(2);
  DefineTable("ti", TiLayout(), StructureStart::kRecreate);
  DBCLOSEALL();
  const std::string table = ReadFile("ti.dbf");
  // The cast matters where char is signed: 0x83 would otherwise compare as a negative number.
  EXPECT_EQ(static_cast<uint8_t>(table[0]), 0x83);
  // 32 + 19 * 32 + 2, so the table has nineteen fields.
  EXPECT_EQ(GetU16(table.data() + 8), 642);
  EXPECT_EQ(GetU16(table.data() + 10), 1110);
  const int abs = 32 + 32 * 11;  // the twelfth field
  EXPECT_EQ(table.substr(abs, 3), "ABS");
  EXPECT_EQ(table[abs + 11], 'M');
  // The memo field takes ten characters in the record; they hold a block number, and the text
  // itself lies in the .dbt file.
  EXPECT_EQ(table[abs + 16], 10);
  EXPECT_EQ(table.size(), 642u + 1);

  const std::string memo = ReadFile("ti.dbt");
  // Block 0 is the header of the memo file, so a file without texts is one block long and names
  // block 1 as the next free one.
  ASSERT_EQ(memo.size(), 512u);
  EXPECT_EQ(GetU32(memo.data()), 1u);
  EXPECT_EQ(GetU32(memo.data() + 4), 512u);
}

TEST_F(TableTest, StructureFileKeepsTheRowsThatDefinedTheLastTable) {
  DBSELECTAREA(2);
  DefineTable("rpys2", Rpys2Layout(), StructureStart::kRecreate);
  // kKeep leaves the rows of the first definition in temp.dbf and adds two more, so median gets
  // four fields: the record is 1 + 14 for the rpys2 fields + 16 for the added ones = 31.
  DefineTable("median", MedianExtra(), StructureStart::kKeep);
  DBCLOSEALL();
  const std::string temp = ReadFile("temp.dbf");
  EXPECT_EQ(GetU32(temp.data() + 4), 4u);
  EXPECT_EQ(GetU16(temp.data() + 10), 18);
  // A structure row is the mark, a name of 10, a type of 1, and a width and decimals of 3 each: 18
  // bytes. Zero decimals are left blank rather than written as 0.
  EXPECT_EQ(Record("temp.dbf", 162, 18, 1), " rpy       n  5   ");
  EXPECT_EQ(Record("temp.dbf", 162, 18, 4), " quantile  n  7  2");
  const std::string median = ReadFile("median.dbf");
  EXPECT_EQ(GetU16(median.data() + 8), 162);
  EXPECT_EQ(GetU16(median.data() + 10), 31);
  EXPECT_EQ(static_cast<uint8_t>(median[32 * 4 + 16]), 7);  // quantile width
  EXPECT_EQ(static_cast<uint8_t>(median[32 * 4 + 17]), 2);  // and decimals
}

// --- Storing values -----------------------------------------------------------

TEST_F(TableTest, NumericFieldsStoreRightAlignedRoundedText) {
  DBSELECTAREA(1);
  DefineTable("median", {{"rpy", 'n', 5, 0}, {"median", 'n', 9, 0}, {"quantile", 'n', 7, 2}},
              StructureStart::kRecreate);
  // Ties round away from zero, as 75.125 and 19.5 show. The double nearest to 8.995 lies just
  // below the tie and must still give 9.00, so rounding the bare binary value is not enough. A
  // negative value that rounds to zero loses its sign.
  struct Case {
    const char* field;
    Number value;
    const char* stored;
  } cases[] = {
      {"quantile", Number(5), "   5.00"},
      {"quantile", Number(200) / Number(3), "  66.67"},
      {"quantile", Number::Fraction(75.125), "  75.13"},
      {"quantile", Number::Fraction(8.995), "   9.00"},
      {"quantile", Number::Fraction(-0.001), "   0.00"},
      {"median", Number(-3), "       -3"},
      {"median", Number(0), "        0"},
      {"rpy", Number::Fraction(19.5), "   20"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    DBAPPEND();
    FieldPut(c.field, c.value);
    const Table* table = CurrentTable();
    // Raw gives the characters as stored; FieldNumber would hide the padding and the decimals.
    EXPECT_EQ(table->Raw(table->FieldIndex(c.field)), c.stored);
  }
}

TEST_F(TableTest, ANumberTooWideFillsAsterisksAndRaisesTheDataWidthError) {
  DBSELECTAREA(2);
  DefineTable("ti", TiLayout(), StructureStart::kRecreate);
  DBAPPEND();
  ErrorRecorder recorder(Choice::kDefault);
  // The field is five wide and the value has six digits. Once the handler answers kDefault, the
  // write goes on with asterisks, which later read as zero.
  FieldPut("tc", Number(123456));
  ASSERT_EQ(recorder.errors.size(), 1u);
  EXPECT_EQ(recorder.errors[0].Message(), "Error DBFNTX/1021  Data width error: TC");
  EXPECT_TRUE(recorder.errors[0].can_default);
  EXPECT_FALSE(recorder.errors[0].can_retry);
  const Table* table = CurrentTable();
  EXPECT_EQ(table->Raw(table->FieldIndex("tc")), "*****");
  EXPECT_EQ(FieldNumber("tc"), Number(0));
}

TEST_F(TableTest, CharacterFieldsAreCutOrPadded) {
  DBSELECTAREA(2);
  DefineTable("ti", TiLayout(), StructureStart::kRecreate);
  DBAPPEND();
  FieldPut("ti", std::string(300, 'a'));
  FieldPut("nr", "n1");
  EXPECT_EQ(FieldText("ti"), std::string(254, 'a'));
  EXPECT_EQ(FieldText("nr"), "n1       ");
  EXPECT_EQ(FieldText("NR"), "n1       ");  // names match without regard to case
}

// The blank reads at the end are shown with the moves.
TEST_F(TableTest, AtTheEndWritesStoreNothing) {
  DBSELECTAREA(6);
  DefineTable("cr", CrLayout(), StructureStart::kRecreate);
  // The table has no rows, so going to the top lands at the end. The write that follows raises no
  // error and adds no row: the file stays at its header and end byte.
  DBGOTOP();
  ASSERT_TRUE(EOF_());
  FieldPut("nr", "n1");
  DBCLOSEALL();
  EXPECT_EQ(ReadFile("cr.dbf").size(), 162u + 1);
}

// --- Memo texts ----------------------------------------------------------------

TEST_F(TableTest, MemoTextsTakeTheBlocksTheyAndTheirEndMarksNeed) {
  DBSELECTAREA(1);
  DefineTable("ti", {{"nr", 'c', 9, 0}, {"abs", 'm', 0, 0}}, StructureStart::kRecreate);
  // Lengths 3, none, 510, 511, 512, 1000, 5 and then 37 for the last row.
  const int lengths[] = {3, 0, 510, 511, 512, 1000, 5};
  for (int n : lengths) {
    DBAPPEND();
    FieldPut("abs", std::string(static_cast<size_t>(n), static_cast<char>('a' + n % 26)));
  }
  // The last row is still current, so this replaces its 5-character text. That text had block 9;
  // the new one goes to block 10 although it would fit in the old place.
  FieldPut("abs", std::string(37, 'z'));
  struct Case {
    int recno;
    const char* field;
  } cases[] = {{1, "         1"}, {2, "          "}, {3, "         2"}, {4, "         3"},
               {5, "         5"}, {6, "         7"}, {7, "        10"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.recno);
    DBGOTO(c.recno);
    const Table* table = CurrentTable();
    EXPECT_EQ(table->Raw(table->FieldIndex("abs")), c.field);
  }
  DBGOTO(4);
  EXPECT_EQ(FieldMemo("abs"), std::string(511, static_cast<char>('a' + 511 % 26)));
  DBGOTO(7);
  EXPECT_EQ(FieldMemo("abs"), std::string(37, 'z'));
  DBCLOSEALL();

  const std::string memo = ReadFile("ti.dbt");
  // Block 10 is the last one used, so 11 is the next free block. The file stops right after the
  // end marks of the last text and is not filled up to a whole block.
  EXPECT_EQ(GetU32(memo.data()), 11u);
  EXPECT_EQ(memo.size(), 10u * 512 + 37 + 2);
  // The 511-byte text keeps both end marks; the next text starts a block later.
  EXPECT_EQ(memo.substr(3 * 512 + 511, 2), "\x1A\x1A");
  EXPECT_EQ(memo[5 * 512], 'a' + 512 % 26);
}

// --- Marks and packing ---------------------------------------------------------

TEST_F(TableTest, PackRemovesMarkedRowsAndRenumbers) {
  DBSELECTAREA(1);
  DefineTable("rpys2", Rpys2Layout(), StructureStart::kRecreate);
  for (int year = 1; year <= 5; ++year) {
    DBAPPEND();
    FieldPut("rpy", Number(year));
  }
  // The second block is the condition: the first runs only on rows where it holds. Deleting merely
  // marks a row, so row 2 can still be visited until the pack.
  DBEVAL([] { DBDELETE(); },
         [] { return FieldNumber("rpy") == Number(2) || FieldNumber("rpy") == Number(4); });
  DBGOTO(2);
  EXPECT_TRUE(CurrentTable()->Deleted());
  DBPACK();
  EXPECT_EQ(LASTREC(), 3);
  // Packing moves to the first remaining row, whatever row was current before.
  EXPECT_EQ(RECNO(), 1);
  std::vector<int64_t> years;
  DBEVAL([&] { years.push_back(FieldNumber("rpy").whole()); });
  EXPECT_EQ(years, (std::vector<int64_t>{1, 3, 5}));
  DBCLOSEALL();
  // The file itself shrinks: only three records of 15 bytes are left between header and end byte.
  EXPECT_EQ(ReadFile("rpys2.dbf").size(), 98u + 3 * 15 + 1);
}

TEST_F(TableTest, PackingEveryRowLeavesAnEmptyTableAtItsEnd) {
  DBSELECTAREA(1);
  DefineTable("rpys2", Rpys2Layout(), StructureStart::kRecreate);
  DBAPPEND();
  DBEVAL([] { DBDELETE(); });
  DBPACK();
  // With no row left there is no first record to move to, so the area stands at its end.
  EXPECT_EQ(LASTREC(), 0);
  EXPECT_TRUE(EOF_());
}

// --- Windows of records ----------------------------------------------------------

TEST_F(TableTest, ManyRowsSurviveWindowMovesBothWays) {
  DBSELECTAREA(1);
  DefineTable("cr", CrLayout(), StructureStart::kRecreate);
  const int rows = 20000;  // several windows of 272-byte records
  for (int i = 1; i <= rows; ++i) {
    DBAPPEND();
    FieldPut("rpy", Number(i % 9000));
    FieldPut("nr", "n" + std::to_string(i));
  }
  // Rewrite a few rows far apart, going backwards.
  for (int i = rows; i >= 1; i -= 3001) {
    DBGOTO(i);
    FieldPut("crnr", "x");
  }
  DBCLOSEALL();
  DBUSEAREA("cr");
  int64_t seen = 0;
  DBEVAL([&] {
    // Counted before the assertions, since a failing ASSERT leaves only this lambda and the walk
    // goes on to the next row.
    ++seen;
    const int64_t recno = RECNO();
    ASSERT_EQ(FieldText("nr"),
              "n" + std::to_string(recno) + std::string(8 - std::to_string(recno).size(), ' '));
    ASSERT_EQ(FieldNumber("rpy"), Number(recno % 9000));
    const bool rewritten = (rows - recno) % 3001 == 0;
    ASSERT_EQ(FieldText("crnr"), rewritten ? "x   " : "    ");
  });
  EXPECT_EQ(seen, rows);
}

// A window holds only the records read so far; appends after a read of a
// small table grow it, keeping the rows read and a change made to one of them.
TEST_F(TableTest, RowsAppendedAfterAReadKeepTheRowsBeforeThem) {
  DBSELECTAREA(1);
  DefineTable("cr", CrLayout(), StructureStart::kRecreate);
  for (int i = 1; i <= 3; ++i) {
    DBAPPEND();
    FieldPut("nr", "n" + std::to_string(i));
  }
  DBCLOSEALL();
  // Reopening makes the first three rows come from a read of the file instead of from the appends
  // above.
  DBUSEAREA("cr");
  DBGOTO(2);
  FieldPut("crnr", "x");
  for (int i = 4; i <= 300; ++i) {
    DBAPPEND();
    FieldPut("nr", "n" + std::to_string(i));
  }
  DBCLOSEALL();
  DBUSEAREA("cr");
  int64_t seen = 0;
  DBEVAL([&] {
    ++seen;
    const std::string number = std::to_string(RECNO());
    ASSERT_EQ(FieldText("nr"), "n" + number + std::string(8 - number.size(), ' '));
    ASSERT_EQ(FieldText("crnr"), RECNO() == 2 ? "x   " : "    ");
  });
  EXPECT_EQ(seen, 300);
}

// --- Failures ------------------------------------------------------------------------

TEST_F(TableTest, AFileHeldByAnotherProgramCannotBeCreated) {
  // Each kind of lock on its own: flock(2), then a process-associated fcntl lock.
  for (auto kind : {testing::LockHolder::Kind::kFlock, testing::LockHolder::Kind::kFcntl}) {
    SCOPED_TRACE(kind == testing::LockHolder::Kind::kFlock ? "flock" : "fcntl");
    testing::WriteFile("data.dbf", "old");
    // Declared inside the loop, so the first lock holder is gone before the next kind is tried.
    testing::LockHolder holder("data.dbf", kind);
    ASSERT_TRUE(holder.held());

    ErrorRecorder recorder(Choice::kDefault);
    DBSELECTAREA(1);
    DBCREATE("data");
    // Answering kDefault gives up the creation and leaves the area without a table.
    EXPECT_EQ(CurrentTable(), nullptr);
    ASSERT_EQ(recorder.errors.size(), 1u);
    EXPECT_EQ(recorder.errors[0].Message(), "Error DBFNTX/1004  Create error: data.dbf");
    EXPECT_EQ(recorder.errors[0].os_code, 32);
    EXPECT_TRUE(recorder.errors[0].can_retry);
    EXPECT_TRUE(recorder.errors[0].can_default);
    EXPECT_EQ(ReadFile("data.dbf"), "old");  // never emptied while held
  }
}

TEST_F(TableTest, OpeningAMissingTableIsAnOpenError) {
  ErrorRecorder recorder(Choice::kDefault);
  DBSELECTAREA(1);
  DBUSEAREA("cr");
  EXPECT_EQ(CurrentTable(), nullptr);
  ASSERT_EQ(recorder.errors.size(), 1u);
  EXPECT_EQ(recorder.errors[0].Message(), "Error DBFNTX/1001  Open error: cr.dbf");
  EXPECT_EQ(recorder.errors[0].os_code, 2);
}

TEST_F(TableTest, AnOperationOnAnEmptyAreaEndsTheRunWithQuit) {
  DBSELECTAREA(3);
  try {
    DBAPPEND();
    // Reached only if DBAPPEND returns; with no table in the area it must throw QuitRun, whose
    // report carries the error text.
    FAIL() << "no QuitRun";
  } catch (const QuitRun& quit) {
    EXPECT_NE(quit.report().find("Error DBCMD/2001  Workarea not in use: DBAPPEND"),
              std::string::npos);
  }
}

TEST_F(TableTest, RetryRepeatsTheCreation) {
  testing::WriteFile("data.dbf", "old");
  // Held by pointer so that the handler can release the lock in the middle of DBCREATE.
  auto holder =
      std::make_unique<testing::LockHolder>("data.dbf", testing::LockHolder::Kind::kFlock);
  ASSERT_TRUE(holder->held());
  int asked = 0;
  ErrorHandler previous = SetErrorHandler([&](const Error&) {
    ++asked;
    holder.reset();  // the other program lets go while the box is shown
    return Choice::kRetry;
  });
  DBSELECTAREA(1);
  DBCREATE("data");
  // The handler refers to asked and holder, so it must be replaced before these locals go away.
  SetErrorHandler(previous);
  // One question means the second attempt went through. The old content is gone: the new file is a
  // header for four fields, 32 + 4 * 32 + 2 = 162, and the end byte.
  EXPECT_EQ(asked, 1);
  ASSERT_NE(CurrentTable(), nullptr);
  DBCLOSEALL();
  EXPECT_EQ(ReadFile("data.dbf").size(), 162u + 1);
}

}  // namespace
}  // namespace refyears
