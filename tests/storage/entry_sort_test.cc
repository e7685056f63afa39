// Sorting of index entries in bounded memory: the order walked is the order of
// one sort of all entries, whether the runs stayed in memory or went to the
// scratch file, and the table's indexes built through it walk in key order.
#include "storage/entry_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "storage/layouts.h"
#include "storage/ntx.h"
#include "storage/table.h"
#include "storage/workareas.h"
#include "support/support.h"

namespace refyears {
namespace {

std::vector<uint64_t> Walk(EntrySorter& sorter) {
  std::vector<uint64_t> seen;
  EXPECT_TRUE(sorter.ForEach([&](uint64_t e) { seen.push_back(e); }));
  return seen;
}

struct SortCase {
  const char* name;
  size_t entries;
  size_t run_entries;
  uint64_t distinct_keys;  // keys repeat: equal keys are ordered by record number
  bool spilled;
};

void PrintTo(const SortCase& c, std::ostream* out) { *out << c.name; }

class EntrySorterTest : public ::testing::TestWithParam<SortCase> {
 protected:
  testing::ScratchDir dir_;
};

TEST_P(EntrySorterTest, WalksInTheOrderOfOneSortAndAgainWhenAskedTwice) {
  const SortCase& c = GetParam();
  std::mt19937_64 random(7);
  std::vector<uint64_t> expected;
  EntrySorter sorter(".", c.run_entries);
  for (uint32_t recno = 1; recno <= c.entries; ++recno) {
    const uint64_t entry = (random() % c.distinct_keys) << 32 | recno;
    expected.push_back(entry);
    sorter.Add(entry);
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Walk(sorter), expected);
  EXPECT_EQ(Walk(sorter), expected);
  EXPECT_EQ(sorter.spilled(), c.spilled);
}

// Entries whose low words do not rise as they are added, and entries added
// after a walk, are still walked in the order of one sort.
TEST(EntrySorterOrderTest, EntriesInAnyOrderAndAddedAfterAWalkSortAsOne) {
  testing::ScratchDir dir;
  for (size_t run_entries : {size_t{7}, size_t{1000}}) {
    EntrySorter sorter(".", run_entries);
    std::vector<uint64_t> expected;
    std::mt19937_64 random(11);
    auto add = [&](int count) {
      for (int i = 0; i < count; ++i) {
        const uint64_t entry = (random() % 5) << 32 | (random() & 0xFFFFFFFF);
        expected.push_back(entry);
        sorter.Add(entry);
      }
      std::sort(expected.begin(), expected.end());
    };
    add(100);
    EXPECT_EQ(Walk(sorter), expected) << run_entries;
    add(30);
    EXPECT_EQ(Walk(sorter), expected) << run_entries;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, EntrySorterTest,
    ::testing::Values(SortCase{"none", 0, 4, 3, false}, SortCase{"one", 1, 4, 3, false},
                      SortCase{"under_one_run", 3, 4, 3, false},
                      SortCase{"exactly_one_run", 4, 4, 3, true},
                      SortCase{"one_run_and_a_rest", 5, 4, 3, true},
                      SortCase{"many_runs_few_keys", 10'000, 64, 220, true},
                      SortCase{"many_runs_distinct_keys", 10'000, 1000, 1'000'000, true},
                      SortCase{"one_key", 5'000, 100, 1, true},
                      // Runs too large to sort whole: the passes over the
                      // counters, the second one only for the wide keys.
                      SortCase{"large_run", 20'000, 100'000, 1'000, false},
                      SortCase{"large_run_wide_keys", 20'000, 100'000, uint64_t{1} << 32, false},
                      SortCase{"large_runs_spilled", 30'000, 10'000, uint64_t{1} << 32, true}),
    [](const auto& info) { return std::string(info.param.name); });

// More rows than one run holds: the year index still lists every row once, in
// ascending key order with equal keys in record order, and the scratch file
// leaves nothing behind in the folder.
TEST(EntrySorterTableTest, AnIndexOfMoreRowsThanOneRunWalksInKeyAndRecordOrder) {
  testing::ScratchDir dir;
  DBSELECTAREA(1);
  DefineTable("rpys2", Rpys2Layout(), StructureStart::kRecreate);
  const uint32_t rows = static_cast<uint32_t>(EntrySorter::kRunEntries) + 1500;
  auto year_of = [](uint32_t recno) { return static_cast<int64_t>(1800 + (recno * 7919u) % 221); };
  for (uint32_t r = 1; r <= rows; ++r) {
    DBAPPEND();
    FieldPut("rpy", Number(year_of(r)));
  }
  DBCREATEINDEX("rpy", "rpy");
  NtxIndex* index = CurrentTable()->index();
  ASSERT_NE(index, nullptr);
  uint32_t seen = 0;
  int64_t last_year = 0;
  uint32_t last_recno = 0;
  for (bool more = index->First(); more; more = index->Next()) {
    ++seen;
    const int64_t year = DecodeNumericKey(index->Key()).whole();
    ASSERT_EQ(year, year_of(index->Recno()));
    ASSERT_TRUE(year > last_year || (year == last_year && index->Recno() > last_recno))
        << "entry " << seen;
    last_year = year;
    last_recno = index->Recno();
  }
  EXPECT_EQ(seen, rows);
  ResetWorkAreas();
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    files.push_back(entry.path().filename().string());
  }
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"rpy.ntx", "rpys2.dbf", "temp.dbf"}));
}

}  // namespace
}  // namespace refyears
