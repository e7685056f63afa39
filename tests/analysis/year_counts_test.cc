#include "analysis/year_counts.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "analysis/analysis_tables.h"
#include "base/error.h"
#include "storage/workareas.h"
#include "support/error_recorder.h"
#include "support/support.h"

namespace refyears::testing {
namespace {

class YearCountsTest : public ::testing::Test {
 protected:
  void TearDown() override { ResetWorkAreas(); }
  ScratchDir dir_;
};

// The record order `rpys2` keeps on disk: the cited years ascending, then the
// years appended by the gap filling, ascending.
std::vector<int64_t> Rpys2Order(const std::vector<int>& cited, int64_t first, int64_t last) {
  std::set<int64_t> years;
  for (int year : cited) {
    if (year != 0) years.insert(year);
  }
  std::vector<int64_t> order(years.begin(), years.end());
  for (int64_t year = first; year <= last; ++year) {
    if (!years.count(year)) order.push_back(year);
  }
  return order;
}

// The series fills every year from the start of the earliest cited century to
// the latest cited year; each year counts the references citing it, and rows
// without a year count nowhere.
TEST_F(YearCountsTest, SeriesRunsFromTheCenturyOfTheEarliestYearToTheLatest) {
  const struct {
    const char* name;
    std::vector<int> cr;
    int64_t first;                      // the start year
    size_t rows;                        // of rpys
    std::map<int64_t, int64_t> counts;  // the years cited; every other year 0
  } cases[] = {
      {"worked example",
       {1998, 0, 2001, 1998, 2003, 0},
       1900,
       104,
       {{1998, 2}, {2001, 1}, {2003, 1}}},
      {"a single year", {1987, 1987, 1987}, 1900, 88, {{1987, 3}}},
      {"a year below 100 starts at year 0", {2015, 19}, 0, 2016, {{19, 1}, {2015, 1}}},
      {"a start year on a century adds nothing before it",
       {2002, 2000},
       2000,
       3,
       {{2000, 1}, {2002, 1}}},
      {"five references of one year count once each",
       {2010, 2010, 2010, 2010, 2010},
       2000,
       11,
       {{2010, 5}}},
      {"an empty cr", {}, 0, 0, {}},
      {"only rows without a year", {0, 0, 0}, 0, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MakeCr(c.cr);
    CountYears();
    for (int area = 1; area <= kWorkAreas; ++area) EXPECT_EQ(TableInArea(area), nullptr) << area;

    const DbfFile rpys = ReadDbf(dir_.File("rpys.dbf"));
    EXPECT_EQ(rpys.names, (std::vector<std::string>{"RPY", "RPYS"}));
    EXPECT_EQ(rpys.header_length, 98);
    EXPECT_EQ(rpys.record_length, 15);
    ASSERT_EQ(rpys.rows.size(), c.rows);
    const std::vector<int64_t> years = rpys.Numbers("RPY");
    const std::vector<int64_t> counts = rpys.Numbers("RPYS");
    for (size_t i = 0; i < c.rows; ++i) {
      const int64_t year = c.first + static_cast<int64_t>(i);
      ASSERT_EQ(years[i], year) << "record " << i + 1;
      const auto cited = c.counts.find(year);
      EXPECT_EQ(counts[i], cited == c.counts.end() ? 0 : cited->second) << year;
    }

    const DbfFile rpys2 = ReadDbf(dir_.File("rpys2.dbf"));
    const int64_t last = c.rows == 0 ? -1 : c.first + static_cast<int64_t>(c.rows) - 1;
    EXPECT_EQ(rpys2.Numbers("RPY"), Rpys2Order(c.cr, c.first, last));
  }
}

TEST_F(YearCountsTest, WorkedExampleKeepsTheCountedYearsFirstInRpys2) {
  MakeCr({1998, 0, 2001, 1998, 2003, 0});
  CountYears();
  const DbfFile rpys2 = ReadDbf(dir_.File("rpys2.dbf"));
  ASSERT_EQ(rpys2.rows.size(), 104u);
  const std::vector<int64_t> years = rpys2.Numbers("RPY");
  EXPECT_EQ(std::vector<int64_t>(years.begin(), years.begin() + 4),
            (std::vector<int64_t>{1998, 2001, 2003, 1900}));
  EXPECT_EQ(years[100], 1997);
  EXPECT_EQ(std::vector<int64_t>(years.end() - 3, years.end()),
            (std::vector<int64_t>{1999, 2000, 2002}));
  // Both fields are written in every appended row: '    0', not blanks.
  EXPECT_EQ(rpys2.rows[3][0], " 1900");
  EXPECT_EQ(rpys2.rows[3][1], "        0");
  EXPECT_EQ(rpys2.rows[0][1], "        2");
}

// rpy.ntx orders `cr` by year, rows without a year first; rpy2.ntx orders the
// whole of `rpys2`, appended rows included, by year.
TEST_F(YearCountsTest, IndexFilesWalkInYearOrder) {
  MakeCr({1998, 0, 2001, 1998, 2003, 0});
  CountYears();

  EXPECT_EQ(WalkIndex(dir_, "rpy.ntx"),
            (std::vector<std::pair<int64_t, int64_t>>{
                {0, 2}, {0, 6}, {1998, 1}, {1998, 4}, {2001, 3}, {2003, 5}}));

  std::vector<std::pair<int64_t, int64_t>> expected;
  int64_t appended = 3;
  const std::map<int64_t, int64_t> counted = {{1998, 1}, {2001, 2}, {2003, 3}};
  for (int64_t year = 1900; year <= 2003; ++year) {
    const auto found = counted.find(year);
    expected.emplace_back(year, found != counted.end() ? found->second : ++appended);
  }
  EXPECT_EQ(WalkIndex(dir_, "rpy2.ntx"), expected);

  // The keys entered one by one as the gap filling appended them: one split of
  // the root leaf, one sharing with the neighbour page, three pages in all.
  const std::string rpy2 = ReadFile(dir_.File("rpy2.ntx"));
  ASSERT_EQ(rpy2.size(), 4096u);
  EXPECT_EQ(rpy2[2], 2) << "version counter";
  EXPECT_EQ(rpy2[3], 0);
  EXPECT_EQ(Printable(rpy2.substr(4, 4)), "\\x00\\x0C\\x00\\x00") << "root at 3072";
}

TEST_F(YearCountsTest, EmptyCrLeavesEmptyTablesAndIndexes) {
  MakeCr({0, 0});
  CountYears();
  EXPECT_EQ(ReadFile(dir_.File("rpys.dbf")).size(), 99u);
  EXPECT_EQ(ReadFile(dir_.File("rpys2.dbf")).size(), 99u);
  EXPECT_EQ(ReadFile(dir_.File("rpy2.ntx")).size(), 2048u);
  EXPECT_TRUE(WalkIndex(dir_, "rpy2.ntx").empty());
  EXPECT_EQ(WalkIndex(dir_, "rpy.ntx"), (std::vector<std::pair<int64_t, int64_t>>{{0, 1}, {0, 2}}));
}

// `median` is defined on the way, empty, with the two fields of `rpys2` first;
// the structure file keeps the four rows that defined it.
TEST_F(YearCountsTest, DefinesTheEmptyMedianTable) {
  MakeCr({2001});
  CountYears();
  const std::string median = ReadFile(dir_.File("median.dbf"));
  ASSERT_EQ(median.size(), 163u);
  const DbfFile fields = ReadDbf(dir_.File("median.dbf"));
  EXPECT_EQ(fields.names, (std::vector<std::string>{"RPY", "RPYS", "MEDIAN", "QUANTILE"}));
  EXPECT_EQ(fields.record_length, 31);
  EXPECT_EQ(Printable(median.substr(32 * 4 + 11, 7)), "N\\x00\\x00\\x00\\x00\\x07\\x02")
      << "quantile N 7.2";

  const DbfFile temp = ReadDbf(dir_.File("temp.dbf"));
  EXPECT_EQ(temp.Column("FIELD_NAME"),
            (std::vector<std::string>{"rpy       ", "rpys      ", "median    ", "quantile  "}));
  EXPECT_EQ(temp.Numbers("FIELD_LEN"), (std::vector<int64_t>{5, 9, 9, 7}));
  EXPECT_EQ(temp.Column("FIELD_DEC"), (std::vector<std::string>{"   ", "   ", "   ", "  2"}));
}

// When rpy.ntx cannot be created and the error box is passed over with
// Default, `cr` stays in record order; the counts must still give one row per
// year, not one per run of equal years in record order.
TEST_F(YearCountsTest, CountsSurviveAPassedOverIndexFailure) {
  MakeCr({2003, 1998, 0, 2003, 1998, 2001});
  ASSERT_EQ(::mkdir("rpy.ntx", 0755), 0);
  {
    testing::ErrorRecorder recorder(Choice::kDefault);
    CountYears();
    ASSERT_EQ(recorder.errors.size(), 1u);
    EXPECT_EQ(recorder.errors[0].Message(), "Error DBFNTX/1006  Create error: rpy.ntx");
  }
  const DbfFile rpys = ReadDbf(dir_.File("rpys.dbf"));
  ASSERT_EQ(rpys.rows.size(), 104u);
  const std::vector<int64_t> counts = rpys.Numbers("RPYS");
  EXPECT_EQ(counts[98], 2) << 1998;
  EXPECT_EQ(counts[101], 1) << 2001;
  EXPECT_EQ(counts[103], 2) << 2003;
  EXPECT_EQ(std::accumulate(counts.begin(), counts.end(), int64_t{0}), 5);
  EXPECT_EQ(ReadDbf(dir_.File("rpys2.dbf")).Numbers("RPY")[2], 2003);
}

// Many references over a few centuries, in random record order: the counts
// agree with a plain tally, across a `cr` index of three levels and a
// `rpys2` index grown by hundreds of insertions.
TEST_F(YearCountsTest, ManyReferencesAgreeWithATally) {
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> year(1650, 2025);
  std::vector<int> cr;
  std::map<int64_t, int64_t> tally;
  for (int i = 0; i < 12000; ++i) {
    const int y = i % 7 == 0 ? 0 : year(random);
    cr.push_back(y);
    if (y != 0) ++tally[y];
  }
  MakeCr(cr);
  CountYears();

  const DbfFile rpys = ReadDbf(dir_.File("rpys.dbf"));
  const int64_t first = tally.begin()->first / 100 * 100;
  const int64_t last = tally.rbegin()->first;
  ASSERT_EQ(rpys.rows.size(), static_cast<size_t>(last - first + 1));
  const std::vector<int64_t> years = rpys.Numbers("RPY");
  const std::vector<int64_t> counts = rpys.Numbers("RPYS");
  for (size_t i = 0; i < years.size(); ++i) {
    ASSERT_EQ(years[i], first + static_cast<int64_t>(i));
    EXPECT_EQ(counts[i], tally.count(years[i]) ? tally[years[i]] : 0) << years[i];
  }

  const auto walk = WalkIndex(dir_, "rpy2.ntx");
  ASSERT_EQ(walk.size(), years.size());
  for (size_t i = 0; i < walk.size(); ++i) ASSERT_EQ(walk[i].first, years[i]) << "entry " << i;
  const auto cr_walk = WalkIndex(dir_, "rpy.ntx");
  ASSERT_EQ(cr_walk.size(), cr.size());
  EXPECT_TRUE(std::is_sorted(cr_walk.begin(), cr_walk.end()));
}

}  // namespace
}  // namespace refyears::testing
